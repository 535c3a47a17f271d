#ifndef STEPCASES_COUNT_H
#define STEPCASES_COUNT_H

extern long long n; // target total of the current case
extern long long S; // valid sequences found so far; the caller clears it

// Adds to S the ways the steps so far, totalling sum and ending in a run of
// `run` steps of size `last`, can be finished to total n.
void f(int sum, int last, int run);

#endif
