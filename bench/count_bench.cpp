#include <cstdio>

#include <benchmark/benchmark.h>

#include "count.h"
#include "expected.h"

namespace {

bool miscounted; // some search got a wrong count

// One whole search per iteration; items are the sequences it walks to the end.
void search(benchmark::State &state)
{
	const int target = static_cast<int>(state.range(0));
	const long long want = oracle(target);
	// NOLINTNEXTLINE(readability-identifier-length,clang-analyzer-deadcode.DeadStores)
	for (auto _ : state) { // the loop variable only counts the iterations
		n = target;
		S = 0;
		f(0, 0, 0);
		benchmark::DoNotOptimize(S);
	}
	if (S != want) {
		miscounted = true;
		// A C string, which Benchmark 1.7 takes and 1.8 on turn into the
		// std::string they take.
		char why[64];
		std::snprintf(why, sizeof why, "counted %lld, want %lld", S, want);
		state.SkipWithError(why);
		return;
	}
	state.SetItemsProcessed(state.iterations() * want);
}

BENCHMARK(search)->ArgName("n")->Arg(20)->Arg(25)->Arg(30)->Arg(35);

} // namespace

// As BENCHMARK_MAIN, but a wrong count also makes the exit status 1.
int main(int argc, char **argv)
{
	benchmark::Initialize(&argc, argv);
	if (benchmark::ReportUnrecognizedArguments(argc, argv))
		return 1;
	benchmark::RunSpecifiedBenchmarks();
	benchmark::Shutdown();
	return miscounted ? 1 : 0;
}
