#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <stdio.h> // fileno, which POSIX adds to the C header only

#include "count.h"

#ifdef _WIN32
#include <io.h>
#define close _close
#define dup _dup
#define fileno _fileno
#else
#include <fcntl.h>
#include <unistd.h>
#endif

static char infile[16];  // name of the current case's input file
static char outfile[16]; // name of the current case's answer file

// The case file on standard output.
struct casefile {
	const char *name; // its name, or null if it could not be opened
	int err;          // errno of the first failed call on it, 0 if none gave one
};

// Keeps errno as the reason that cur failed, unless an earlier call gave one.
static void keep(casefile *cur)
{
	if (cur->err == 0)
		cur->err = errno;
}

// Reports that cur failed, with the first reason a call gave, else errno;
// with neither the stream holds an error but no number. Returns 1, the exit
// status.
static int fail(casefile *cur)
{
	keep(cur);
	std::fprintf(stderr, "stepcases: %s: %s\n", cur->name,
		     cur->err != 0 ? std::strerror(cur->err) : "write error");
	return 1;
}

// Prints `value` as the line of cur. Where the C library writes inside
// printf, as musl, Windows' runtime and glibc for a terminal do, a failed
// write shows here, and its errno is kept before later calls change it.
static void put(casefile *cur, long long value)
{
	if (cur->name == nullptr)
		return;
	errno = 0;
	if (std::printf("%lld\n", value) < 0 || std::ferror(stdout) != 0)
		keep(cur);
}

// Ends cur on standard output. A printf may succeed into the buffer and fail
// only at the flush, and a network filesystem may report a failed write only
// when a descriptor of the file is closed. The reopen onto the next file
// drops both errors, so each file is flushed here and its close checked: the
// close of a duplicate descriptor, or, if `last`, fclose.
static int shut(casefile *cur, bool last)
{
	errno = 0;
	if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0)
		return fail(cur);
	if (last)
		return std::fclose(stdout) != 0 ? fail(cur) : 0;
	const int fd = dup(fileno(stdout));
	if (fd < 0 || close(fd) != 0)
		return fail(cur);
	return 0;
}

// Reopens standard output onto `name`; returns whether it could, with errno
// set by the call that failed. Where standard output's descriptor is closed
// (at start, if the program was started so; on musl, after a failed
// reopen), glibc and musl close it again when the reopen fails, and that
// close's EBADF would replace the reason. So a duplicate of standard error
// holds the descriptor meanwhile, for a failed reopen to close; where
// standard error is closed too, no reason can be reported anyway. The name
// is opened by the reopen alone: a second open of a file that the umask
// made read-only is refused to all but root. macOS's C library keeps the
// reason itself, and Windows' runtime closes the old file first.
//
// The C library opens the new file before it closes the old one, and shut()
// checks a close on a duplicate: each needs a descriptor free besides the
// case file's, and where a limit leaves none, the file fails with EMFILE.
static bool reopened(const char *name)
{
#ifndef _WIN32
	const int fd = fileno(stdout);
	if (fd >= 0 && fcntl(fd, F_GETFD) == -1)
		dup2(STDERR_FILENO, fd);
#endif
	return std::freopen(name, "w", stdout) != nullptr;
}

// Ends cur, if open, and reopens standard output onto `name`, which cur
// then stands for; its name is null if it cannot be opened. ISO C leaves
// standard output indeterminate after a failed reopen; the program relies on
// what glibc, musl and Windows' runtime leave, a stream that reopens.
static int reopen(casefile *cur, const char *name)
{
	int rc = cur->name != nullptr ? shut(cur, false) : 0;
	*cur = {name, 0};
	if (!reopened(name)) {
		rc = fail(cur);
		cur->name = nullptr;
	}
	return rc;
}

// Writes the cases k = 1..20 of a counting problem into the current
// directory: .k.in holds k, and .k.out the number of ordered sums of 1s and
// 2s that make k with no step size more than three times in a row.
int main()
{
	casefile cur = {nullptr, 0};
	int rc = 0;

#ifdef SIGPIPE
	// A report to a pipe whose reader has gone fails as a write, and does
	// not end the run.
	std::signal(SIGPIPE, SIG_IGN);
#endif

	for (int k = 1; k <= 20; k++) {
		n = k;
		S = 0;
		std::snprintf(infile, sizeof infile, ".%d.in", k);
		rc |= reopen(&cur, infile);
		put(&cur, n);
		f(0, 0, 0);
		std::snprintf(outfile, sizeof outfile, ".%d.out", k);
		rc |= reopen(&cur, outfile);
		put(&cur, S);
	}
	if (cur.name != nullptr)
		rc |= shut(&cur, true);
	return rc;
}
