// Preloaded into the program, fails the calls that end chosen files as a
// filesystem that writes back late does. A close(2) or fclose(3) of a file
// named in STEPCASES_FAIL_CLOSE closes it, then fails with EDQUOT; a dup(2)
// of one named in STEPCASES_FAIL_DUP fails with EMFILE. Each variable holds
// base names separated by colons.

#include <dlfcn.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Whether descriptor fd is open on a file whose base name is listed in the
// environment variable `var`.
bool listed(const char *var, int fd)
{
	const char *list = std::getenv(var);
	if (list == nullptr || fd < 0)
		return false;
	char link[32];
	char target[4096];
	std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
	ssize_t got = readlink(link, target, sizeof target - 1);
	if (got < 0)
		return false;
	target[got] = '\0';
	const char *base = std::strrchr(target, '/');
	base = base != nullptr ? base + 1 : target;
	size_t size = std::strlen(base);
	for (const char *p = list;; p++) {
		size_t len = std::strcspn(p, ":");
		if (len == size && std::strncmp(p, base, len) == 0)
			return true;
		p += len;
		if (*p == '\0')
			return false;
	}
}

template <class Fn> Fn next(const char *name)
{
	return reinterpret_cast<Fn>(dlsym(RTLD_NEXT, name));
}

} // namespace

extern "C" int close(int fd)
{
	static auto *real = next<int (*)(int)>("close");
	bool refuse = listed("STEPCASES_FAIL_CLOSE", fd);
	int r = real(fd);
	if (r == 0 && refuse) {
		errno = EDQUOT;
		return -1;
	}
	return r;
}

extern "C" int fclose(FILE *stream)
{
	static auto *real = next<int (*)(FILE *)>("fclose");
	bool refuse = listed("STEPCASES_FAIL_CLOSE", fileno(stream));
	int r = real(stream);
	if (r == 0 && refuse) {
		errno = EDQUOT;
		return EOF;
	}
	return r;
}

// As noexcept as the C library's own declaration: glibc's is, musl's not.
extern "C" int dup(int fd) noexcept(noexcept(dup(0)))
{
	static auto *real = next<int (*)(int)>("dup");
	if (listed("STEPCASES_FAIL_DUP", fd)) {
		errno = EMFILE;
		return -1;
	}
	return real(fd);
}
