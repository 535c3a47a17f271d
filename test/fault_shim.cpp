// Preloaded into the program, makes its calls on chosen case files fail, or
// succeed but leave errno set, as a C library or a filesystem that writes
// back late may and the kernel here cannot be made to. STEPCASES_FAULTS
// lists the faults, separated by commas, each as MODE CALL FILE ERRNO, where
// ERRNO 0 leaves errno as the call found it. CALL and what it reaches:
//	printf	printf, and glibc's fortified __printf_chk; FILE: the base name
//		of the file that standard output is on
//	fflush, close (close(2) and fclose(3)), dup
//		FILE: the base name of the file the call is on
//	open	the program's own open(2), openat(2) and fopen(3), not the
//		opens inside the C library; FILE: the path opened, as given or
//		its base name
//	freopen	freopen(3); FILE: the path it is given, or its base name
//	pipe	pipe(2) and pipe2(2); FILE: -
// and MODE one of
//	fail	the call fails with errno ERRNO. printf and fflush write all
//		the same, and leave the stream in error, as ferror tells,
//		until it is reopened or closed; close closes all the same; dup,
//		open and pipe make nothing, as where a path does not exist (a
//		root without /dev) or the system's file table is full; freopen
//		opens nothing, and the C library fails it as it fails any
//		reopen whose open fails, with what that leaves of the stream,
//		its descriptor and errno: ERRNO, unless the library's own
//		cleanup sets another.
//	pass	the call succeeds but leaves errno ERRNO.
//	spoil	as pass, but printf also leaves the stream in error, as a C
//		library may that reports a failed write only through the
//		stream's flag.
// A list with another word, or an entry of other than four, ends the program
// at load with status 125, naming it.

#include <dlfcn.h>
#include <fcntl.h>
#include <stdio.h> // fileno, which POSIX adds
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>

namespace {

// What a listed fault makes of a call.
enum Mode : unsigned char {
	unlisted, // nothing: no fault is listed for the call
	failing,  // fail
	passing,  // pass
	spoiling, // spoil
};

struct Fault {
	Mode mode;
	int err; // errno it leaves, 0 for errno as it was
};

// One entry of STEPCASES_FAULTS.
struct Entry {
	Fault fault;
	char call[128];
	char file[128];
};

Entry entries[64]; // the faults listed, read once at load
size_t listed_count;

// Ends the program with status 125, naming what of the list the shim cannot
// read: `what`, and the `word` that is.
[[noreturn]] void refuse(const char *what, const char *word)
{
	std::fprintf(stderr, "fault_shim: STEPCASES_FAULTS: %s: %s\n", what, word);
	_exit(125);
}

// The mode that `word` names.
Mode named(const char *word)
{
	if (std::strcmp(word, "fail") == 0)
		return failing;
	if (std::strcmp(word, "pass") == 0)
		return passing;
	if (std::strcmp(word, "spoil") == 0)
		return spoiling;
	refuse("unknown mode", word);
}

// Whether `word` names a call that the shim reaches.
bool known_call(const char *word)
{
	static const char *const calls[] = {"printf", "fflush",  "close", "dup",
					    "open",   "freopen", "pipe"};
	return std::any_of(std::begin(calls), std::end(calls),
			   [&](const char *call) { return std::strcmp(word, call) == 0; });
}

// Reads one entry of the list, `text`.
Entry entry_of(const char *text)
{
	Entry entry{};
	char mode[128];
	char err[128];
	char *end = nullptr;
	int used = 0;
	if (std::sscanf(text, "%127s %127s %127s %127s %n", mode, entry.call, entry.file, err,
			&used) != 4 ||
	    text[used] != '\0')
		refuse("not MODE CALL FILE ERRNO", text);
	entry.fault.mode = named(mode);
	if (!known_call(entry.call))
		refuse("unknown call", entry.call);
	const long num = std::strtol(err, &end, 10);
	if (*end != '\0' || num < 0 || num > 4095)
		refuse("not an errno", err);
	entry.fault.err = static_cast<int>(num);
	return entry;
}

// Reads STEPCASES_FAULTS into `entries`, before the program starts.
__attribute__((constructor)) void load()
{
	const char *list = std::getenv("STEPCASES_FAULTS");
	if (list == nullptr)
		return;
	for (const char *pos = list; *pos != '\0';) {
		const size_t len = std::strcspn(pos, ",");
		char text[128] = {};
		if (len >= sizeof text)
			refuse("entry too long", pos);
		if (listed_count == sizeof entries / sizeof entries[0])
			refuse("too many entries", pos);
		std::memcpy(text, pos, len);
		entries[listed_count++] = entry_of(text);
		pos += len;
		if (*pos == ',')
			pos++;
	}
}

// The fault listed for `call` on the file at `path`, if any.
Fault listed(const char *call, const char *path)
{
	const char *base = std::strrchr(path, '/');
	base = base != nullptr ? base + 1 : path;
	for (size_t i = 0; i < listed_count; i++) {
		const Entry &entry = entries[i];
		if (std::strcmp(entry.call, call) == 0 &&
		    (std::strcmp(entry.file, base) == 0 || std::strcmp(entry.file, path) == 0))
			return entry.fault;
	}
	return {};
}

// The fault listed for `call` on the file open at descriptor fd, if any.
Fault fault_of(const char *call, int fd)
{
	if (fd < 0 || listed_count == 0)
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

// Looks up the fault for `call` on the file open at descriptor fd, keeping
// errno as the caller left it, which is also saved in `before`.
Fault look_up(const char *call, int fd, int *before)
{
	*before = errno;
	const Fault fault = fault_of(call, fd);
	errno = *before;
	return fault;
}

// The same for the file at `path`.
Fault look_up(const char *call, const char *path, int *before)
{
	*before = errno;
	const Fault fault = listed(call, path);
	errno = *before;
	return fault;
}

// Once the real call has succeeded, or in place of a call that is to fail,
// sets errno as `fault` says, `before` being errno as the call found it;
// returns whether the call is to fail.
bool strike(const Fault &fault, int before)
{
	if (fault.mode == unlisted)
		return false;
	errno = fault.err != 0 ? fault.err : before;
	return fault.mode == failing;
}

// A call that makes a descriptor or a stream, `made` running the real one:
// returns `none` in its place if it is to fail, else what it made, after
// which errno is left as `fault` says.
template <class Result, class Made>
Result make(const Fault &fault, int before, Result none, Made made)
{
	if (fault.mode == failing) {
		strike(fault, before);
		return none;
	}
	const Result r = made();
	if (r != none)
		strike(fault, before);
	return r;
}

FILE *spoilt; // the stream that a failed or spoilt printf or fflush left in error

template <class Fn> Fn next(const char *name)
{
	return reinterpret_cast<Fn>(dlsym(RTLD_NEXT, name));
}

// printf, which writes all the same, failing or spoilt as listed.
int print(const char *format, va_list args)
{
	int before = 0;
	const Fault fault = look_up("printf", fileno(stdout), &before);
	const int r = std::vprintf(format, args);
	if (r < 0)
		return r;
	const bool fails = strike(fault, before);
	if (fails || fault.mode == spoiling)
		spoilt = stdout;
	return fails ? -1 : r;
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

// A failing reopen opens "", which fails with ENOENT wherever the C library
// opens it, so that the library goes through all it does when an open fails;
// its errno is the fault's unless that cleanup set another.
extern "C" FILE *freopen(const char *filename, const char *modes, FILE *stream)
{
	static auto *real = next<FILE *(*)(const char *, const char *, FILE *)>("freopen");
	int before = 0;
	const Fault fault = filename != nullptr ? look_up("freopen", filename, &before) : Fault{};
	if (stream == spoilt)
		spoilt = nullptr;
	if (fault.mode != failing)
		return make(fault, before, static_cast<FILE *>(nullptr),
			    [&] { return real(filename, modes, stream); });
	FILE *const none = real("", modes, stream);
	if (none == nullptr && errno == ENOENT)
		strike(fault, before);
	return none;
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
	return make(fault, before, -1, [&] { return real(fd); });
}

// Named as glibc names them, as are those of the calls above.
extern "C" int open(const char *file, int oflag, ...)
{
	static auto *real = next<int (*)(const char *, int, ...)>("open");
	va_list args;
	va_start(args, oflag);
	const mode_t mode = mode_of(oflag, args);
	va_end(args);
	int before = 0;
	const Fault fault = look_up("open", file, &before);
	return make(fault, before, -1, [&] { return real(file, oflag, mode); });
}

extern "C" int openat(int fd, const char *file, int oflag, ...)
{
	static auto *real = next<int (*)(int, const char *, int, ...)>("openat");
	va_list args;
	va_start(args, oflag);
	const mode_t mode = mode_of(oflag, args);
	va_end(args);
	int before = 0;
	const Fault fault = look_up("open", file, &before);
	return make(fault, before, -1, [&] { return real(fd, file, oflag, mode); });
}

extern "C" FILE *fopen(const char *filename, const char *modes)
{
	static auto *real = next<FILE *(*)(const char *, const char *)>("fopen");
	int before = 0;
	const Fault fault = look_up("open", filename, &before);
	return make(fault, before, static_cast<FILE *>(nullptr),
		    [&] { return real(filename, modes); });
}

// As noexcept as the C library's own declarations, as dup above.
extern "C" int pipe(int pipedes[2]) noexcept(noexcept(pipe(nullptr)))
{
	static auto *real = next<int (*)(int *)>("pipe");
	int before = 0;
	const Fault fault = look_up("pipe", "-", &before);
	return make(fault, before, -1, [&] { return real(pipedes); });
}

extern "C" int pipe2(int pipedes[2], int flags) noexcept(noexcept(pipe2(nullptr, 0)))
{
	static auto *real = next<int (*)(int *, int)>("pipe2");
	int before = 0;
	const Fault fault = look_up("pipe", "-", &before);
	return make(fault, before, -1, [&] { return real(pipedes, flags); });
}
