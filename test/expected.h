#ifndef STEPCASES_EXPECTED_H
#define STEPCASES_EXPECTED_H

#include <cassert>

// The counts for n = 1..20 as the problem's authors give them; index 0 unused.
inline constexpr long long known[21] = {
	0, 1, 2, 3, 4, 7, 10, 16, 23, 35, 53, 79, 121, 181, 274, 413, 622, 940, 1416, 2138, 3224,
};

// Counts the same sequences as the program, by dynamic programming instead of
// enumeration: ways[t][s][r] is the number of valid sequences totalling t whose
// last r + 1 steps, and no more, have size s + 1.
inline long long oracle(int target)
{
	if (target < 0)
		return 0;
	if (target == 0)
		return 1; // the empty sequence
	assert(target < 64);
	long long ways[64][2][3] = {};
	for (int t = 1; t <= target; t++) {
		for (int s = 0; s < 2; s++) {
			int from = t - (s + 1);
			if (from < 0)
				continue;
			if (from == 0) {
				ways[t][s][0] = 1;
				continue;
			}
			for (int r = 0; r < 3; r++)
				ways[t][s][0] += ways[from][1 - s][r];
			for (int r = 1; r < 3; r++)
				ways[t][s][r] = ways[from][s][r - 1];
		}
	}
	long long total = 0;
	for (int s = 0; s < 2; s++)
		for (int r = 0; r < 3; r++)
			total += ways[target][s][r];
	return total;
}

#endif
