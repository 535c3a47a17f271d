#include <string>

#include <gtest/gtest.h>

#include "count.h"
#include "expected.h"

namespace {

long long search(long long target)
{
	n = target;
	S = 0;
	f(0, 0, 0);
	return S;
}

std::string target_name(const testing::TestParamInfo<int> &info)
{
	if (info.param < 0)
		return "minus" + std::to_string(-info.param);
	return "n" + std::to_string(info.param);
}

// The cases the program writes, against the published counts; among them
// n = 4 (four 1s refused), n = 5 (only five 1s refused) and n = 8 (2+2+2+2
// refused, so the limit holds for 2s too).
class CounterPublished : public testing::TestWithParam<int> {};

TEST_P(CounterPublished, MatchesPublishedCount)
{
	EXPECT_EQ(known[GetParam()], search(GetParam()));
}

INSTANTIATE_TEST_SUITE_P(Cases, CounterPublished, testing::Range(1, 21), target_name);

// Every target from negative ones (nothing counts) and 0 (the empty sequence
// counts once) to past the program's range, against an independent count.
class CounterAnyTarget : public testing::TestWithParam<int> {};

TEST_P(CounterAnyTarget, MatchesDynamicProgramming)
{
	EXPECT_EQ(oracle(GetParam()), search(GetParam()));
}

INSTANTIATE_TEST_SUITE_P(Targets, CounterAnyTarget, testing::Range(-3, 31), target_name);

TEST(CounterTotal, AddsToWhatItFindsInS)
{
	n = 5;
	S = 100;
	f(0, 0, 0);
	EXPECT_EQ(100 + known[5], S);
	n = 4;
	f(0, 0, 0);
	EXPECT_EQ(100 + known[5] + known[4], S);
}

} // namespace
