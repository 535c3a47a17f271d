// Prints the C library's text for each errno given, a line each: what the
// program's messages give as the reason, for tests that run a build of the
// program for another C library than their own.

#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char **argv)
{
	for (int i = 1; i < argc; i++)
		std::puts(std::strerror(static_cast<int>(std::strtol(argv[i], nullptr, 10))));
	return std::fflush(stdout) != 0 ? 1 : 0;
}
