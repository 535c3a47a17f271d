#include <cerrno>
#include <cstdio>
#include <cstring>

#include "count.h"

#ifdef _WIN32
#include <io.h>
#define close _close
#define dup _dup
#define fileno _fileno
#else
#include <unistd.h>
#endif

static char infile[16];  // name of the current case's input file
static char outfile[16]; // name of the current case's answer file

// Reports a failure on case file `name`; err 0 means the stream holds an
// error but no number. Returns 1, the exit status.
static int fail(const char *name, int err)
{
	std::fprintf(stderr, "stepcases: %s: %s\n", name,
		     err != 0 ? std::strerror(err) : "write error");
	return 1;
}

// Ends the case file `name` on standard output. A printf may succeed into
// the buffer and fail only at the flush, and a network filesystem may report
// a failed write only when a descriptor of the file is closed. The reopen
// onto the next file drops both errors, so each file is flushed here and its
// close checked: the close of a duplicate descriptor, or, if `last`, fclose.
static int shut(const char *name, bool last)
{
	errno = 0;
	int r = std::fflush(stdout);
	int err = errno;
	if (r != 0 || std::ferror(stdout) != 0)
		return fail(name, err);
	if (last)
		return std::fclose(stdout) != 0 ? fail(name, errno) : 0;
	int fd = dup(fileno(stdout));
	if (fd < 0 || close(fd) != 0)
		return fail(name, errno);
	return 0;
}

// Ends the case file *cur on standard output, if any, and reopens the stream
// onto `name`; *cur becomes `name`, or null if it cannot be opened.
static int reopen(const char **cur, const char *name)
{
	int rc = *cur != nullptr ? shut(*cur, false) : 0;
	*cur = name;
	if (std::freopen(name, "w", stdout) == nullptr) {
		rc = fail(name, errno);
		*cur = nullptr;
	}
	return rc;
}

// Writes the cases k = 1..20 of a counting problem into the current
// directory: .k.in holds k, and .k.out the number of ordered sums of 1s and
// 2s that make k with no step size more than three times in a row.
int main()
{
	const char *cur = nullptr; // case file on standard output, if any
	int rc = 0;

	for (int k = 1; k <= 20; k++) {
		n = k;
		S = 0;
		std::snprintf(infile, sizeof infile, ".%d.in", k);
		rc |= reopen(&cur, infile);
		if (cur != nullptr)
			std::printf("%lld\n", n);
		f(0, 0, 0);
		std::snprintf(outfile, sizeof outfile, ".%d.out", k);
		rc |= reopen(&cur, outfile);
		if (cur != nullptr)
			std::printf("%lld\n", S);
	}
	if (cur != nullptr)
		rc |= shut(cur, true);
	return rc;
}
