// Preloaded into the program, makes its calls on chosen case files fail, or
// succeed but leave errno set, as a C library or a filesystem that writes
// back late may and the kernel here cannot be made to. STEPCASES_FAULTS
// lists the faults, separated by commas, each as
//	fail CALL FILE ERRNO	the call fails with errno ERRNO (0: as it was)
//	pass CALL FILE ERRNO	the call succeeds but leaves errno ERRNO
// where CALL is printf (glibc's fortified __printf_chk too), fflush, close
// (close(2) or fclose(3)) or dup, and FILE the base name of the file that
// the call is on; or CALL is open (open(2), openat(2) or fopen(3)) and FILE
// the path opened, as given or its base name. A failing printf or fflush
// writes all the same, and a failing close closes, so every file still gets
// its line; a failed printf or fflush leaves the stream in error, as ferror
// tells, until it is reopened or closed. A failing dup or open makes no
// descriptor, as where the path does not exist (a root without /dev) or a
// sandbox refuses it.

#include <dlfcn.h>
#include <fcntl.h>
#include <stdio.h> // fileno, which POSIX adds
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

struct Fault {
	bool listed; // whether a fault is listed for the call
	bool fails;  // whether the call fails, else it succeeds
	int err;     // errno it leaves, 0 for errno as it was
};

// The fault listed for `call` on the file at `path`, if any.
Fault listed(const char *call, const char *path)
{
	const char *list = std::getenv("STEPCASES_FAULTS");
	if (list == nullptr)
		return {};
	const char *base = std::strrchr(path, '/');
	base = base != nullptr ? base + 1 : path;
	for (const char *pos = list; *pos != '\0';) {
		const size_t len = std::strcspn(pos, ",");
		char entry[128] = {};
		char mode[8];
		char name[16];
		char file[64];
		char err[16];
		if (len < sizeof entry) {
			std::memcpy(entry, pos, len);
			if (std::sscanf(entry, "%7s %15s %63s %15s", mode, name, file, err) == 4 &&
			    std::strcmp(name, call) == 0 &&
			    (std::strcmp(file, base) == 0 || std::strcmp(file, path) == 0))
				return {true, std::strcmp(mode, "fail") == 0,
					static_cast<int>(std::strtol(err, nullptr, 10))};
		}
		pos += len;
		if (*pos == ',')
			pos++;
	}
	return {};
}

// The fault listed for `call` on the file open at descriptor fd, if any.
Fault fault_of(const char *call, int fd)
{
	if (fd < 0 || std::getenv("STEPCASES_FAULTS") == nullptr)
		return {};
	char link[32];
	char target[4096];
	std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
	const ssize_t got = readlink(link, target, sizeof target - 1);
	if (got < 0)
		return {};
	target[got] = '\0';
	return listed(call, target);
}

// The mode argument of an open with `flags`, which only one that may
// create a file has.
mode_t mode_of(int flags, va_list args)
{
	const bool creates = (flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE;
	return creates ? va_arg(args, mode_t) : 0;
}

// Looks up the fault for `call` on descriptor fd, keeping errno as the
// caller left it, which is also saved in `before`.
Fault look_up(const char *call, int fd, int *before)
{
	*before = errno;
	const Fault fault = fault_of(call, fd);
	errno = *before;
	return fault;
}

// Once the real call has succeeded, or in place of a dup that is to fail,
// sets errno as `fault` says, `before` being errno as the call found it;
// returns whether the call is to fail.
bool strike(const Fault &fault, int before)
{
	if (!fault.listed)
		return false;
	errno = fault.err != 0 ? fault.err : before;
	return fault.fails;
}

// Whether an open of `path` is to fail, with errno set as listed.
bool refused(const char *path)
{
	const int before = errno;
	const Fault fault = listed("open", path);
	errno = before;
	return fault.fails && strike(fault, before);
}

FILE *spoilt; // the stream that a failed printf or fflush left in error

template <class Fn> Fn next(const char *name)
{
	return reinterpret_cast<Fn>(dlsym(RTLD_NEXT, name));
}

// printf, which writes all the same, failing as listed.
int print(const char *format, va_list args)
{
	int before = 0;
	const Fault fault = look_up("printf", fileno(stdout), &before);
	const int r = std::vprintf(format, args);
	if (r < 0 || !strike(fault, before))
		return r;
	spoilt = stdout;
	return -1;
}

} // namespace

extern "C" int printf(const char *format, ...)
{
	va_list args;
	va_start(args, format);
	const int r = print(format, args);
	va_end(args);
	return r;
}

// The printf that glibc's headers call instead where the program is built
// with _FORTIFY_SOURCE, as Ubuntu's compiler and distributions' packages
// build it when optimising.
// NOLINTNEXTLINE(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp): glibc's name
extern "C" int __printf_chk(int /*flag*/, const char *format, ...)
{
	va_list args;
	va_start(args, format);
	const int r = print(format, args);
	va_end(args);
	return r;
}

extern "C" int fflush(FILE *stream)
{
	static auto *real = next<int (*)(FILE *)>("fflush");
	int before = 0;
	const Fault fault =
		stream != nullptr ? look_up("fflush", fileno(stream), &before) : Fault{};
	const int r = real(stream);
	if (r != 0 || !strike(fault, before))
		return r;
	spoilt = stream;
	return EOF;
}

// As noexcept as the C library's own declaration, as dup below.
extern "C" int ferror(FILE *stream) noexcept(noexcept(ferror(nullptr)))
{
	static auto *real = next<int (*)(FILE *)>("ferror");
	return stream == spoilt ? 1 : real(stream);
}

extern "C" FILE *freopen(const char *filename, const char *modes, FILE *stream)
{
	static auto *real = next<FILE *(*)(const char *, const char *, FILE *)>("freopen");
	if (stream == spoilt)
		spoilt = nullptr;
	return real(filename, modes, stream);
}

extern "C" int fclose(FILE *stream)
{
	static auto *real = next<int (*)(FILE *)>("fclose");
	int before = 0;
	const Fault fault = look_up("close", fileno(stream), &before);
	if (stream == spoilt)
		spoilt = nullptr;
	const int r = real(stream);
	if (r != 0 || !strike(fault, before))
		return r;
	return EOF;
}

extern "C" int close(int fd)
{
	static auto *real = next<int (*)(int)>("close");
	int before = 0;
	const Fault fault = look_up("close", fd, &before);
	const int r = real(fd);
	if (r != 0 || !strike(fault, before))
		return r;
	return -1;
}

// As noexcept as the C library's own declaration: glibc's is, musl's not.
extern "C" int dup(int fd) noexcept(noexcept(dup(0)))
{
	static auto *real = next<int (*)(int)>("dup");
	int before = 0;
	const Fault fault = look_up("dup", fd, &before);
	if (fault.listed && fault.fails) {
		strike(fault, before);
		return -1;
	}
	const int r = real(fd);
	if (r >= 0)
		strike(fault, before);
	return r;
}

// Named as glibc names them, as are those of the calls above.
extern "C" int open(const char *file, int oflag, ...)
{
	static auto *real = next<int (*)(const char *, int, ...)>("open");
	va_list args;
	va_start(args, oflag);
	const mode_t mode = mode_of(oflag, args);
	va_end(args);
	return refused(file) ? -1 : real(file, oflag, mode);
}

extern "C" int openat(int fd, const char *file, int oflag, ...)
{
	static auto *real = next<int (*)(int, const char *, int, ...)>("openat");
	va_list args;
	va_start(args, oflag);
	const mode_t mode = mode_of(oflag, args);
	va_end(args);
	return refused(file) ? -1 : real(fd, file, oflag, mode);
}

extern "C" FILE *fopen(const char *filename, const char *modes)
{
	static auto *real = next<FILE *(*)(const char *, const char *)>("fopen");
	return refused(filename) ? nullptr : real(filename, modes);
}
