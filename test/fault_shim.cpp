// Preloaded into the program, makes its calls on chosen case files fail, or
// succeed but leave errno set, as a C library or a filesystem that writes
// back late may and the kernel here cannot be made to. STEPCASES_FAULTS
// lists the faults, separated by commas, each as
//	fail CALL FILE ERRNO	the call fails with errno ERRNO (0: as it was)
//	pass CALL FILE ERRNO	the call succeeds but leaves errno ERRNO
// where CALL is printf (glibc's fortified __printf_chk too), fflush, close
// (close(2) or fclose(3)) or dup, and FILE the base name of the file that
// the call is on. A failing printf or fflush writes all the same, and a
// failing close closes, so every file still gets its line; a failed printf
// or fflush leaves the stream in error, as ferror tells, until it is
// reopened or closed. A failing dup makes no descriptor.

#include <dlfcn.h>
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

// The fault listed for `call` on the file open at descriptor fd, if any.
Fault fault_of(const char *call, int fd)
{
	const char *list = std::getenv("STEPCASES_FAULTS");
	if (list == nullptr || fd < 0)
		return {};
	char link[32];
	char target[4096];
	std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
	const ssize_t got = readlink(link, target, sizeof target - 1);
	if (got < 0)
		return {};
	target[got] = '\0';
	const char *base = std::strrchr(target, '/');
	base = base != nullptr ? base + 1 : target;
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
			    std::strcmp(name, call) == 0 && std::strcmp(file, base) == 0)
				return {true, std::strcmp(mode, "fail") == 0,
					static_cast<int>(std::strtol(err, nullptr, 10))};
		}
		pos += len;
		if (*pos == ',')
			pos++;
	}
	return {};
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
