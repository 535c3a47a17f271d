/*
 * Searches depth first, extending sum by 1 or 2.
 */
#include "count.h"

long long n;
long long S;

void f(int sum, int last, int run)
{
	if (sum == n) {
		S++;
		return;
	}
	if (sum > n)
		return;
	for (long long step = 1; step <= 2; step++) {
		if (step == last) {
			// A run of 3 fails this, refusing a fourth.
			if (run <= 2)
				f(sum + static_cast<int>(step), static_cast<int>(step), run + 1);
		} else {
			f(sum + static_cast<int>(step), static_cast<int>(step), 1);
		}
	}
}
