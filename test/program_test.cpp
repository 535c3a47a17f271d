#include <dirent.h>
#include <errno.h> // EDQUOT, which POSIX adds
#include <fcntl.h>
#include <ftw.h>
#include <grp.h>    // setgroups, which Linux and the BSDs add
#include <signal.h> // sigprocmask and the rest of POSIX's signal calls
#include <stdlib.h> // mkdtemp, putenv and the pseudo-terminal calls of POSIX
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <ios>
#include <ostream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "expected.h"

#ifdef __APPLE__
// macOS has no fexecve, and declares no environ: there the program is
// executed by its path, which a run as nobody then needs open to nobody.
extern char **environ;
static int fexecve(int /*fd*/, char *const argv[], char *const envp[])
{
	return execve(argv[0], argv, envp);
}
#endif

#ifdef __linux__
#include <sys/xattr.h>
// Drops the default ACL of directory `path`, which gives each new file there
// its mode instead of the umask.
static void drop_default_acl(const char *path)
{
	removexattr(path, "system.posix_acl_default");
}
#else
static void drop_default_acl(const char * /*path*/) {}
#endif

namespace {

std::string slurp(const std::string &path)
{
	const std::ifstream file(path, std::ios::binary);
	std::ostringstream text;
	text << file.rdbuf();
	return text.str();
}

std::string input_name(int k)
{
	return "." + std::to_string(k) + ".in";
}
std::string answer_name(int k)
{
	return "." + std::to_string(k) + ".out";
}

// The forty case files, each with the one line it must hold.
std::vector<std::pair<std::string, std::string>> case_files()
{
	std::vector<std::pair<std::string, std::string>> files;
	for (int k = 1; k <= 20; k++) {
		files.emplace_back(input_name(k), std::to_string(k) + "\n");
		files.emplace_back(answer_name(k), std::to_string(known[k]) + "\n");
	}
	return files;
}

// Reads what is left to read from descriptor fd, and closes it.
std::string drain(int fd)
{
	std::string text;
	char buf[256];
	ssize_t got = 0;
	while ((got = read(fd, buf, sizeof buf)) > 0)
		text.append(buf, static_cast<size_t>(got));
	close(fd);
	return text;
}

int remove_entry(const char *path, const struct stat * /*info*/, int /*type*/,
		 struct FTW * /*walk*/)
{
	return std::remove(path);
}

// In the child that is to become the program: starts a session whose
// controlling terminal is `tty`, with TOSTOP set, and hands the terminal to a
// process group of another child, which stays until `hold` reads end of
// file. The program is then a background job in a process group whose
// parent is in another session, an orphaned one, so each of its writes to
// the terminal fails with EIO instead of stopping it.
bool into_background(const char *tty, int hold)
{
	termios mode{};
	sigset_t none;
	sigemptyset(&none);
	if (setsid() < 0 || signal(SIGTTOU, SIG_DFL) == SIG_ERR ||
	    sigprocmask(SIG_SETMASK, &none, nullptr) != 0)
		return false;
	const int fd = open(tty, O_RDWR);
	if (fd < 0 || ioctl(fd, TIOCSCTTY, 0) != 0 || tcgetattr(fd, &mode) != 0)
		return false;
	mode.c_lflag |= TOSTOP;
	if (tcsetattr(fd, TCSANOW, &mode) != 0)
		return false;
	const pid_t holder = fork();
	if (holder == 0) {
		char byte = 0;
		setpgid(0, 0);
		while (read(hold, &byte, 1) < 0 && errno == EINTR) {
		}
		_exit(0);
	}
	return holder > 0 && setpgid(holder, holder) == 0 && tcsetpgrp(fd, holder) == 0 &&
	       close(fd) == 0;
}

// A build tree of the program for another C library that runs here, such as
// musl's, to test instead of the program built with the tests, or null.
const char *other_build()
{
	return std::getenv("STEPCASES_BUILD");
}

// The program under test.
std::string program()
{
	return other_build() != nullptr ? other_build() + std::string("/stepcases") : STEPCASES_EXE;
}

// The fault shim to preload into the program under test, or "" if there is
// none for it.
std::string fault_shim()
{
	if (other_build() != nullptr) {
		const std::string shim =
			other_build() + std::string("/test/libstepcases_fault_shim.so");
		return access(shim.c_str(), R_OK) == 0 ? shim : "";
	}
#ifdef STEPCASES_FAULT_SHIM
	return STEPCASES_FAULT_SHIM;
#else
	return "";
#endif
}

// The text that the program's C library gives for errno `err`: that of
// stepcases_strerror in the other build, if one is tested.
std::string reason(int err)
{
	if (other_build() == nullptr)
		return std::strerror(err);
	const std::string exe = other_build() + std::string("/test/stepcases_strerror");
	const std::string arg = std::to_string(err);
	int out[2];
	if (pipe(out) != 0)
		return "(" + exe + " not run)";
	std::fflush(nullptr);
	const pid_t pid = fork();
	if (pid == 0) {
		if (dup2(out[1], 1) >= 0 && close(out[0]) == 0 && close(out[1]) == 0)
			execl(exe.c_str(), exe.c_str(), arg.c_str(), static_cast<char *>(nullptr));
		_exit(127);
	}
	close(out[1]);
	const std::string text = drain(out[0]);
	int status = 0;
	if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) ||
	    WEXITSTATUS(status) != 0 || text.find('\n') == std::string::npos)
		return "(no text from " + exe + ")";
	return text.substr(0, text.find('\n'));
}

// How long a run of the program may take before it is killed: far longer
// than a run takes, under sanitizers too.
constexpr int run_bound = 30; // seconds

// Waits for the child `pid` to end, putting its status in `status`; kills it
// if it has not ended within run_bound, and fails the test, saying so.
// Returns whether it ended by itself.
bool ended(pid_t pid, int *status)
{
	const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(run_bound);
	useconds_t pause = 100;
	for (;;) {
		const pid_t got = waitpid(pid, status, WNOHANG);
		if (got == pid)
			return true;
		if (got < 0 && errno != EINTR)
			return false;
		if (std::chrono::steady_clock::now() > until)
			break;
		usleep(pause);
		pause = std::min<useconds_t>(pause * 2, 20000);
	}
	kill(pid, SIGKILL);
	waitpid(pid, status, 0);
	ADD_FAILURE() << program() << " had not ended after " << run_bound << " s, and was killed";
	return false;
}

// Why this user cannot write to /dev/full, or "": a host may lack it, or
// give it a mode that lets root alone write.
std::string why_no_full()
{
	if (access("/dev/full", W_OK) == 0)
		return "";
	if (errno == ENOENT)
		return "no /dev/full on this system";
	return std::string("this user may not write to /dev/full: ") + std::strerror(errno);
}

std::string octal(mode_t mode)
{
	char text[8];
	std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode));
	return text;
}

// The umask under which the fixture makes its directories and files, and
// which a run gets unless its row names another: the tests may inherit any.
constexpr mode_t fixture_mask = 022;

// The user id that a test run as root drops to: nobody's on Linux.
constexpr uid_t nobody = 65534;

// Gives up root's privileges, if the process has them, for nobody's; returns
// the call that failed, or null. A user namespace that maps only one user
// refuses setgroups, and a container may withhold the capabilities.
const char *drop_root()
{
	if (geteuid() != 0)
		return nullptr;
	if (setgroups(0, nullptr) != 0)
		return "setgroups";
	if (setgid(nobody) != 0)
		return "setgid";
	if (setuid(nobody) != 0)
		return "setuid";
	return nullptr;
}

// What the run's standard error is.
enum Errors : unsigned char {
	kept,   // a file, which the test reads
	unread, // a pipe whose reader has gone: each write raises SIGPIPE, or fails
	full,   // /dev/full: each write fails
};

template <class Case> std::string case_name(const testing::TestParamInfo<Case> &info)
{
	return info.param.name;
}

// Runs the program in an empty directory of its own, keeping what it prints
// outside that directory.
class Program : public testing::Test {
protected:
	void SetUp() override
	{
		inherited_mask = umask(fixture_mask);
		std::string tmpl = testing::TempDir() + "stepcases.XXXXXX";
		ASSERT_NE(nullptr, mkdtemp(tmpl.data())) << std::strerror(errno);
		root = tmpl;
		dir = root + "/cases";
		ASSERT_EQ(0, mkdir(dir.c_str(), 0755)) << std::strerror(errno);
	}

	void TearDown() override
	{
		if (!root.empty()) {
			chmod(dir.c_str(), 0755);
			nftw(root.c_str(), remove_entry, 16, FTW_DEPTH | FTW_PHYS);
		}
		umask(inherited_mask);
	}

	// Runs the program with `args`, and the variables `env` (NAME=VALUE)
	// added to its inherited environment, as `tty`, `errors`, `closed`,
	// `mask`, `limit` and `unprivileged` say, with SIGPIPE's default action;
	// returns its exit status, or -1 if it did not exit normally. The
	// program is opened before the run gives up root, and executed from that
	// descriptor, so that nobody needs no path to it that only root may
	// follow; no copy is made, as TMPDIR may forbid executing one.
	int run(std::vector<std::string> args = {}, std::vector<std::string> env = {})
	{
		const std::string out_path = root + "/stdout";
		const std::string err_path = root + "/stderr";
		std::string file = program();
		std::vector<char *> argv{file.data()};
		for (auto &arg : args)
			argv.push_back(arg.data());
		argv.push_back(nullptr);

		int hold[2];
		if (pipe(hold) != 0)
			return -1;
		std::fflush(nullptr);
		const pid_t pid = fork();
		if (pid == 0) {
			const int exe = open(file.c_str(), O_RDONLY | O_CLOEXEC);
			const int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
			const int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
			if (exe < 0 || out < 0 || err < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0 ||
			    close(out) != 0 || close(err) != 0 || !redirect_errors() ||
			    signal(SIGPIPE, SIG_DFL) == SIG_ERR || close(hold[1]) != 0 ||
			    (!tty.empty() && !into_background(tty.c_str(), hold[0])) ||
			    close(hold[0]) != 0 || chdir(dir.c_str()) != 0 ||
			    (unprivileged && drop_root() != nullptr))
				_exit(126);
			for (const int fd : closed)
				if (close(fd) != 0)
					_exit(126);
			for (auto &var : env)
				if (putenv(var.data()) != 0)
					_exit(126);
			if (!restrict_files())
				_exit(126);
			fexecve(exe, argv.data(), environ);
			_exit(127);
		}
		close(hold[0]);
		int status = 0;
		const bool waited = pid > 0 && ended(pid, &status);
		close(hold[1]);
		if (!waited)
			return -1;
		out_text = slurp(out_path);
		err_text = slurp(err_path);
		return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
	}

	// The variables that preload the fault shim into the run, to make the
	// calls that `faults` lists fail (see fault_shim.cpp), or none if there
	// is no shim for the program. The loader splits LD_PRELOAD at spaces and
	// colons, which the path of the build tree may hold, so it names a link
	// beside the case directory, relative to it.
	std::vector<std::string> preload(const std::string &faults) const
	{
		const std::string shim = fault_shim();
		const std::string link = root + "/fault_shim.so";
		if (shim.empty())
			return {};
		if (symlink(shim.c_str(), link.c_str()) != 0 && errno != EEXIST)
			return {};
		return {"LD_PRELOAD=../fault_shim.so", "ASAN_OPTIONS=verify_asan_link_order=0",
			"STEPCASES_FAULTS=" + faults};
	}

	// Why a run with `unprivileged` set could write to `read_only`, in the
	// case directory, which is `what`, or "" if it would be refused, as the
	// permissions refuse a user other than root. Run as root, the run must
	// be able to give up its privileges for nobody's, and nobody to execute
	// the program. A check that cannot be made fails the test.
	std::string why_not_refused(const char *read_only, const char *what) const
	{
		struct stat exe{};
		int out[2];
		if (stat(program().c_str(), &exe) != 0 || pipe(out) != 0) {
			ADD_FAILURE() << program() << ": " << std::strerror(errno);
			return "not checked";
		}
		std::fflush(nullptr);
		const pid_t pid = fork();
		if (pid == 0) {
			std::string why;
			const bool as_root = geteuid() == 0;
			if (chdir(dir.c_str()) != 0)
				_exit(1);
			if (const char *call = drop_root())
				why = std::string("root cannot give up its privileges here, so no "
						  "permission would stop the run: ") +
				      call + ": " + std::strerror(errno);
			else if (access(read_only, W_OK) == 0)
				why = std::string("this user may write to ") + what;
			else if (as_root && (exe.st_mode & S_IXOTH) == 0)
				why = "nobody may not execute " + program();
			const ssize_t put = write(out[1], why.data(), why.size());
			_exit(put == static_cast<ssize_t>(why.size()) ? 0 : 1);
		}
		close(out[1]);
		std::string why = drain(out[0]);
		int status = 0;
		if (pid < 0 || waitpid(pid, &status, 0) != pid || status != 0) {
			ADD_FAILURE() << "the check of what the run may do did not finish";
			return "not checked";
		}
		return why;
	}

	// Makes the run a user's other than root, who may write in the case
	// directory but is refused a file of mode 0444 there, as the umask 0222
	// makes each new file; returns why the run cannot be made so, or "".
	std::string as_writing_user()
	{
		const std::string probe = path(".read-only");
		const int fd = open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0444);
		if (fd < 0 || fchmod(fd, 0444) != 0 || close(fd) != 0 ||
		    chmod(dir.c_str(), 0777) != 0) {
			ADD_FAILURE() << probe << ": " << std::strerror(errno);
			return "not checked";
		}
		unprivileged = true;
		std::string why = why_not_refused(".read-only", "a file of mode 0444");
		if (unlink(probe.c_str()) != 0)
			ADD_FAILURE() << probe << ": " << std::strerror(errno);
		return why;
	}

	// Makes the umask decide the mode of each new file in the case
	// directory, by dropping the default ACL it may inherit from TMPDIR, and
	// checks that a file the C library opens there with "w" under umask
	// `made_under` gets what that leaves of 0666; returns why it does not,
	// as on a filesystem that sets modes of its own, or "".
	std::string umask_decides(mode_t made_under) const
	{
		drop_default_acl(dir.c_str());
		const std::string probe = path(".mode");
		umask(made_under);
		FILE *file = std::fopen(probe.c_str(), "w");
		umask(fixture_mask);
		struct stat info{};
		if (file == nullptr || std::fclose(file) != 0 || stat(probe.c_str(), &info) != 0 ||
		    unlink(probe.c_str()) != 0) {
			ADD_FAILURE() << probe << ": " << std::strerror(errno);
			return "not checked";
		}
		const mode_t made = info.st_mode & 07777;
		const mode_t left = 0666 & ~made_under;
		if (made == left)
			return "";
		return "a file made here under umask " + octal(made_under) + " gets mode " +
		       octal(made) + ", not " + octal(left) + ": a default ACL that stays, or " +
		       "the filesystem, sets the mode instead of the umask";
	}

	// Why the program under test cannot run under a limit of `files`
	// descriptors with the standard ones in `shut` closed, or "": it carries
	// a sanitizer's runtime, which moves each file it opens as it starts off
	// the standard descriptors, and where no descriptor above them is free,
	// tries again for ever. With all three open under a limit of 3, a
	// dynamic loader stops the program before that, as it stops one built
	// without sanitizers. Asked for their flags, AddressSanitizer,
	// LeakSanitizer, ThreadSanitizer, Clang's UBSan, MemorySanitizer and
	// HWAddressSanitizer list them as they start; GCC's UBSan starts only at
	// a first report. Runs the program once, with no limit, in the case
	// directory, and empties that again.
	std::string why_no_start_under(rlim_t files, const std::vector<int> &shut)
	{
		if (files > 3 || shut.empty())
			return "";
		std::vector<std::string> env;
		for (const char *tool : {"ASAN", "LSAN", "TSAN", "UBSAN", "MSAN", "HWASAN"})
			env.push_back(std::string(tool) + "_OPTIONS=help=1");
		run({}, env);
		for (const std::string &name : entries())
			std::remove(path(name).c_str());
		if (err_text.find("Available flags for") == std::string::npos)
			return "";
		return program() + " starts a sanitizer, whose runtime needs a descriptor " +
		       "above the three standard ones as it starts: with a standard stream " +
		       "closed under a limit of " + std::to_string(files) + " it never ends";
	}

	// In the child that is to become the program, puts at standard error
	// what `errors` says, if not the file the test reads.
	bool redirect_errors() const
	{
		int ends[2];
		switch (errors) {
		case kept:
			return true;
		case unread:
			return pipe(ends) == 0 && dup2(ends[1], 2) == 2 && close(ends[0]) == 0 &&
			       close(ends[1]) == 0;
		case full:
			ends[0] = open("/dev/full", O_WRONLY);
			return ends[0] >= 0 && dup2(ends[0], 2) == 2 && close(ends[0]) == 0;
		}
		return false;
	}

	// In the child that is to become the program, sets the umask and the
	// limit of descriptors that `mask` and `limit` say. Under a limit, no
	// descriptor the tests inherit, as CTest leaves one, stays open below
	// it.
	bool restrict_files() const
	{
		if (mask >= 0)
			umask(static_cast<mode_t>(mask));
		for (int fd = 3; static_cast<rlim_t>(fd) < limit; fd++)
			fcntl(fd, F_SETFD, FD_CLOEXEC);
		rlimit files{};
		files.rlim_cur = limit;
		files.rlim_max = limit;
		return limit == 0 || setrlimit(RLIMIT_NOFILE, &files) == 0;
	}

	// Whether the run's reports are lost: standard error is closed at
	// start, or not the file the test reads.
	bool reports_lost() const
	{
		return errors != kept || std::find(closed.begin(), closed.end(), 2) != closed.end();
	}

	std::string path(const std::string &name) const
	{
		return dir + "/" + name;
	}

	std::vector<std::string> entries() const
	{
		std::vector<std::string> names;
		if (DIR *listing = opendir(dir.c_str())) {
			while (const dirent *entry = readdir(listing))
				if (std::strcmp(entry->d_name, ".") != 0 &&
				    std::strcmp(entry->d_name, "..") != 0)
					names.emplace_back(entry->d_name);
			closedir(listing);
		}
		std::sort(names.begin(), names.end());
		return names;
	}

	// Checks that the directory holds just the forty case files and that
	// each holds its line, but for the files named in `spoilt`, which may
	// hold anything or be missing.
	void expect_cases(const std::vector<std::string> &spoilt = {}) const
	{
		const auto is_spoilt = [&](const std::string &name) {
			return std::find(spoilt.begin(), spoilt.end(), name) != spoilt.end();
		};
		std::vector<std::string> names;
		for (const auto &[name, line] : case_files()) {
			if (!is_spoilt(name)) {
				names.push_back(name);
				EXPECT_EQ(line, slurp(path(name))) << name;
			}
		}
		std::sort(names.begin(), names.end());
		std::vector<std::string> found = entries();
		found.erase(std::remove_if(found.begin(), found.end(), is_spoilt), found.end());
		EXPECT_EQ(names, found);
	}

	std::string root, dir;
	mode_t inherited_mask = 0; // the umask the tests were started with
	std::string tty;           // a terminal to run on as a background job, if any
	std::vector<int> closed;   // standard descriptors to start with closed
	int mask = -1;             // the run's umask, or -1 for fixture_mask
	rlim_t limit = 0;          // how many descriptors the run may have, or 0 for no limit set
	Errors errors = kept;      // what standard error is
	bool unprivileged = false; // whether to run as nobody, if root
	std::string out_text, err_text;
};

struct ArgsCase {
	const char *name;
	std::vector<std::string> args;
};

// Whatever it is given, the program writes the same files.
class ProgramArguments : public Program, public testing::WithParamInterface<ArgsCase> {};

TEST_P(ProgramArguments, WritesFortyFilesAndNothingElse)
{
	EXPECT_EQ(0, run(GetParam().args));
	EXPECT_EQ("", out_text);
	EXPECT_EQ("", err_text);
	expect_cases();
}

INSTANTIATE_TEST_SUITE_P(Lists, ProgramArguments,
			 testing::Values(ArgsCase{"None", {}}, ArgsCase{"Help", {"--help"}},
					 ArgsCase{"Several", {"-", "x", "99", ".1.in"}}),
			 case_name<ArgsCase>);

TEST_F(Program, RerunOverwritesStaleLongerFiles)
{
	for (const auto &entry : case_files()) {
		std::ofstream stale(path(entry.first), std::ios::binary);
		stale << "1234567890123\nstale\n";
	}
	EXPECT_EQ(0, run());
	EXPECT_EQ("", err_text);
	expect_cases();
}

void PrintTo(const ArgsCase &param, std::ostream *os)
{
	*os << param.name;
}

struct ClosedCase {
	const char *name;
	std::vector<int> closed;   // standard descriptors closed at start
	int mask = -1;             // the run's umask, or -1 for fixture_mask
	rlim_t limit = 0;          // how many descriptors the run may have, or 0 for no limit set
	bool unprivileged = false; // whether to run as a user other than root
};

void PrintTo(const ClosedCase &param, std::ostream *os)
{
	*os << param.name;
}

// Started with standard descriptors closed, the program writes the same
// files, each with the mode that the umask leaves of 0666, as the C library
// gives a file it makes to write, under a umask each row sets, none the
// fixture's: so a program that ignores the umask fails. Each file's close is
// checked on a duplicate of its descriptor, which is then the lowest one
// closed. Where standard output is closed, a duplicate of standard error
// holds its descriptor until the C library's reopen puts the first file
// there.
class ProgramClosedStreams : public Program, public testing::WithParamInterface<ClosedCase> {};

TEST_P(ProgramClosedStreams, WritesFortyFiles)
{
	if (GetParam().limit > 0)
		if (const std::string why = why_no_start_under(GetParam().limit, GetParam().closed);
		    !why.empty())
			GTEST_SKIP() << why;
	closed = GetParam().closed;
	mask = GetParam().mask;
	limit = GetParam().limit;
	const mode_t run_mask = mask >= 0 ? static_cast<mode_t>(mask) : fixture_mask;
	if (const std::string why = umask_decides(run_mask); !why.empty())
		GTEST_SKIP() << why;
	if (GetParam().unprivileged)
		if (const std::string why = as_writing_user(); !why.empty())
			GTEST_SKIP() << why;

	EXPECT_EQ(0, run());
	EXPECT_EQ("", out_text);
	EXPECT_EQ("", err_text);
	expect_cases();
	for (const auto &entry : case_files()) {
		struct stat info{};
		ASSERT_EQ(0, stat(path(entry.first).c_str(), &info)) << entry.first;
		EXPECT_EQ(octal(0666 & ~run_mask), octal(info.st_mode & 07777)) << entry.first;
	}
}

INSTANTIATE_TEST_SUITE_P(
	Descriptors, ProgramClosedStreams,
	testing::Values(ClosedCase{"StandardInput", {0}, 0002},
			ClosedCase{"StandardOutput", {1}, 0027},
			ClosedCase{"StandardError", {2}, 0077},
			ClosedCase{"AllThree", {0, 1, 2}, 0007},
			// No umask hides a mode narrower than 0666.
			ClosedCase{"StandardOutputWithUmaskZero", {1}, 0},
			// One descriptor free, or none but those closed: each one
			// the program takes for a moment must be given back.
			ClosedCase{"AllOpenUnderLimitOfFour", {}, 0027, 4},
			ClosedCase{"StandardInputUnderLimitOfThree", {0}, 0077, 3},
			ClosedCase{"StandardErrorUnderLimitOfThree", {2}, 0007, 3},
			ClosedCase{"StandardInputAndOutputUnderLimitOfThree", {0, 1}, 0002, 3},
			// A file the umask makes read-only refuses a second
			// open to a user other than root: each name is opened
			// once, whichever descriptors are closed.
			ClosedCase{"StandardOutputAsUserUnderReadOnlyUmask", {1}, 0222, 0, true},
			ClosedCase{"AllThreeAsUserUnderReadOnlyUmask", {0, 1, 2}, 0222, 0, true}),
	case_name<ClosedCase>);

// The C library's reopen opens each file before it closes the one before,
// and each close but the last, by fclose, is checked on a duplicate: under a
// limit that leaves no descriptor free for that, a file cannot be made, or
// its close checked. Whatever the C library, each file is then named with
// the reason EMFILE gives and left as it was, or holds its line, and is
// named unless it is the last one written; reports come in the order the
// files are written, and the run exits 1 where any is named. With musl,
// which closes standard output's descriptor when a reopen fails, the
// duplicate of standard error then takes the last one free, and no file is
// written. Built to load shared libraries, the program cannot start at all
// with the three standard streams open: its dynamic loader has no
// descriptor to open them by, and exits 127, saying so.
class ProgramDescriptorLimit : public Program, public testing::WithParamInterface<ClosedCase> {};

TEST_P(ProgramDescriptorLimit, NamesEachFileItCouldNotWrite)
{
	if (const std::string why = why_no_start_under(GetParam().limit, GetParam().closed);
	    !why.empty())
		GTEST_SKIP() << why;
	closed = GetParam().closed;
	limit = GetParam().limit;

	const int status = run();
	if (status == 127 && closed.empty()) {
		EXPECT_NE(std::string::npos, err_text.find("shared librar")) << err_text;
		EXPECT_EQ("", out_text);
		EXPECT_EQ(std::vector<std::string>{}, entries());
		return;
	}
	std::string expected_err;
	std::vector<std::string> written; // the files that hold their line
	std::vector<std::string> unnamed; // those of them not named
	for (const auto &[name, line] : case_files()) {
		const std::string report = "stepcases: " + name + ": " + reason(EMFILE) + "\n";
		const bool named = err_text.find(report) != std::string::npos;
		if (named)
			expected_err += report;
		if (access(path(name).c_str(), F_OK) != 0) {
			EXPECT_TRUE(named) << name << " is missing, and not named";
			continue;
		}
		EXPECT_EQ(line, slurp(path(name))) << name;
		written.push_back(name);
		if (!named)
			unnamed.push_back(name);
	}
	EXPECT_EQ(expected_err.empty() ? 0 : 1, status);
	EXPECT_EQ("", out_text);
	EXPECT_EQ(expected_err, err_text);
	if (!written.empty()) {
		EXPECT_EQ(std::vector<std::string>{written.back()}, unnamed)
			<< "only the last file written has a close that could be checked";
	}
	std::sort(written.begin(), written.end());
	EXPECT_EQ(written, entries());
}

INSTANTIATE_TEST_SUITE_P(
	Limits, ProgramDescriptorLimit,
	testing::Values(ClosedCase{"AllOpenUnderLimitOfThree", {}, -1, 3},
			// A duplicate of standard error holds standard output's
			// descriptor while the first file is opened, so closing
			// it frees none: with glibc and musl the first file fails.
			ClosedCase{"StandardOutputClosedUnderLimitOfThree", {1}, -1, 3}),
	case_name<ClosedCase>);

// What stands at a case file's name.
enum Block : unsigned char {
	directory, // a directory: the file cannot be created
	full_disk, // a link to /dev/full: the write fails at the flush
	terminal,  // a link to a terminal that refuses writes: the write fails inside printf
};

struct Fault {
	std::string file; // case file the fault stands at
	Block block;      // what stands there
};

// What the run lacks, besides the case files.
enum Lack : unsigned char {
	nothing,
	null_device, // /dev/null cannot be opened, as in a root without /dev
	pipes,       // no pipe can be made, as where the system's file table is full
};

struct FaultCase {
	const char *name;
	std::vector<Fault> faults; // in the order the files are written
	std::vector<int> closed{}; // standard descriptors closed at start
	Lack lack{};               // what the run lacks
	Errors errors{};           // what standard error is
	int mask = -1;             // the run's umask, or -1 for fixture_mask
	bool unprivileged = false; // whether to run as a user other than root
};

// A directory at each of the forty case files, as where none can be created.
std::vector<Fault> directory_everywhere()
{
	std::vector<Fault> faults;
	for (const auto &entry : case_files())
		faults.push_back({entry.first, directory});
	return faults;
}

void PrintTo(const FaultCase &param, std::ostream *os)
{
	*os << param.name;
}

// A case file that cannot be created or written must be reported with the
// reason, and the rest still written.
class ProgramFaults : public Program, public testing::WithParamInterface<FaultCase> {
protected:
	void TearDown() override
	{
		if (master >= 0)
			close(master);
		Program::TearDown();
	}

	// Opens a pseudo-terminal for the run to write to as a background job,
	// and returns the name of its terminal side.
	std::string open_terminal()
	{
		master = posix_openpt(O_RDWR | O_NOCTTY);
		if (master < 0 || fcntl(master, F_SETFD, FD_CLOEXEC) != 0 || grantpt(master) != 0 ||
		    unlockpt(master) != 0 || ptsname(master) == nullptr)
			return "";
		tty = ptsname(master);
		return tty;
	}

	int master = -1; // the pseudo-terminal's controlling side, if open
};

TEST_P(ProgramFaults, ReportsEachFailedFileAndWritesTheRest)
{
	if (GetParam().mask >= 0)
		if (const std::string why = umask_decides(static_cast<mode_t>(GetParam().mask));
		    !why.empty())
			GTEST_SKIP() << why;
	if (GetParam().unprivileged)
		if (const std::string why = as_writing_user(); !why.empty())
			GTEST_SKIP() << why;
	mask = GetParam().mask;
	std::string expected_err;
	std::vector<std::string> spoilt;
	for (const Fault &fault : GetParam().faults) {
		const std::string name = path(fault.file);
		int err = 0;
		switch (fault.block) {
		case directory:
			ASSERT_EQ(0, mkdir(name.c_str(), 0755)) << std::strerror(errno);
			err = EISDIR;
			break;
		case full_disk:
			if (const std::string why = why_no_full(); !why.empty())
				GTEST_SKIP() << why;
			ASSERT_EQ(0, symlink("/dev/full", name.c_str())) << std::strerror(errno);
			err = ENOSPC;
			break;
		case terminal:
			ASSERT_TRUE(tty.empty()) << "one terminal a run";
			if (open_terminal().empty())
				GTEST_SKIP() << "no pseudo-terminal here: " << std::strerror(errno);
			ASSERT_EQ(0, symlink(tty.c_str(), name.c_str())) << std::strerror(errno);
			err = EIO;
			break;
		}
		expected_err += "stepcases: " + fault.file + ": " + reason(err) + "\n";
		spoilt.emplace_back(fault.file);
	}
	closed = GetParam().closed;
	errors = GetParam().errors;
	if (errors == full)
		if (const std::string why = why_no_full(); !why.empty())
			GTEST_SKIP() << why;
	if (reports_lost())
		expected_err.clear();
	std::vector<std::string> env;
	switch (GetParam().lack) {
	case nothing:
		break;
	case null_device:
		env = preload("fail open /dev/null " + std::to_string(ENOENT));
		break;
	case pipes:
		env = preload("fail pipe - " + std::to_string(ENFILE));
		break;
	}
	if (GetParam().lack != nothing && env.empty())
		GTEST_SKIP() << "no fault shim for this program to refuse /dev/null or pipes";

	EXPECT_EQ(1, run({}, env));
	EXPECT_EQ("", out_text);
	EXPECT_EQ(expected_err, err_text);
	expect_cases(spoilt);
	for (const Fault &fault : GetParam().faults) {
		struct stat info{};
		ASSERT_EQ(0, lstat(path(fault.file).c_str(), &info)) << fault.file;
		EXPECT_EQ(fault.block == directory, S_ISDIR(info.st_mode)) << fault.file;
		EXPECT_EQ(fault.block != directory, S_ISLNK(info.st_mode)) << fault.file;
	}
}

INSTANTIATE_TEST_SUITE_P(
	Files, ProgramFaults,
	testing::Values(
		FaultCase{"DirectoryAtFirstInput", {{".1.in", directory}}},
		FaultCase{"DirectoryAtMiddleAnswer", {{".7.out", directory}}},
		FaultCase{"DirectoryAtLastAnswer", {{".20.out", directory}}},
		FaultCase{"FullDiskAtInput", {{".3.in", full_disk}}},
		FaultCase{"FullDiskAtMiddleAnswer", {{".10.out", full_disk}}},
		FaultCase{"FullDiskAtLastAnswer", {{".20.out", full_disk}}},
		FaultCase{"RefusingTerminalAtInput", {{".3.in", terminal}}},
		FaultCase{"RefusingTerminalAtLastAnswer", {{".20.out", terminal}}},
		FaultCase{"SeveralFaults",
			  {{".2.in", full_disk},
			   {".2.out", directory},
			   {".9.out", terminal},
			   {".20.out", full_disk}}},
		// The same mix with no /dev/full, so that it runs where
		// there is none.
		FaultCase{"SeveralFaultsWithoutFullDisk",
			  {{".1.in", directory},
			   {".2.out", directory},
			   {".9.out", terminal},
			   {".20.out", directory}}},
		// After a failed reopen standard output is left closed,
		// which the next reopen must not report for its own file.
		FaultCase{"DirectoriesAtBothFilesOfACase",
			  {{".6.in", directory}, {".6.out", directory}}},
		FaultCase{"DirectoriesAtLastPair", {{".20.in", directory}, {".20.out", directory}}},
		FaultCase{"DirectoryAtEveryFile", directory_everywhere()},
		// Started with standard output closed, the first reopen fails
		// on a duplicate of standard error that holds its descriptor,
		// whose close must not replace the reason.
		FaultCase{"DirectoryAtFirstInputWithStandardOutputClosed",
			  {{".1.in", directory}},
			  {1}},
		FaultCase{"SeveralFaultsWithStandardOutputClosed",
			  {{".1.in", directory},
			   {".1.out", directory},
			   {".4.in", full_disk},
			   {".9.out", terminal},
			   {".20.out", directory}},
			  {1}},
		// With standard error closed too the reports are lost, and
		// none may land in a case file that took its descriptor.
		FaultCase{"SeveralFaultsWithAllStandardStreamsClosed",
			  {{".1.in", directory},
			   {".2.out", full_disk},
			   {".9.out", terminal},
			   {".19.in", directory},
			   {".20.out", directory}},
			  {0, 1, 2}},
		FaultCase{"SeveralFaultsWithStandardErrorClosed",
			  {{".1.in", directory}, {".1.out", full_disk}, {".20.out", directory}},
			  {2}},
		// With standard input closed too, the file opened in standard
		// output's place takes input's descriptor, and must end at output's.
		FaultCase{"SeveralFaultsWithStandardInputAndOutputClosed",
			  {{".1.in", directory},
			   {".1.out", directory},
			   {".8.out", directory},
			   {".20.out", directory}},
			  {0, 1}},
		// The program needs no /dev/null, which a chroot or a sandbox may
		// lack, and no pipe, which a full file table refuses.
		FaultCase{"DirectoriesAtBothFilesOfACaseWithoutNullDevice",
			  {{".6.in", directory}, {".6.out", directory}},
			  {},
			  null_device},
		FaultCase{"DirectoryAtEveryFileWithoutNullDevice",
			  directory_everywhere(),
			  {},
			  null_device},
		FaultCase{"DirectoryAtFirstInputWithStandardOutputClosedWithoutNullDevice",
			  {{".1.in", directory}},
			  {1},
			  null_device},
		FaultCase{"SeveralFaultsWithStandardInputAndOutputClosedWithoutNullDevice",
			  {{".1.in", directory}, {".2.in", directory}, {".20.out", directory}},
			  {0, 1},
			  null_device},
		FaultCase{"DirectoryAtFirstInputWithStandardOutputClosedWithoutPipes",
			  {{".1.in", directory}},
			  {1},
			  pipes},
		FaultCase{"SeveralFaultsWithStandardInputAndOutputClosedWithoutPipes",
			  {{".1.in", directory}, {".1.out", directory}, {".20.out", directory}},
			  {0, 1},
			  pipes},
		// A report that cannot be written, as to a pipe whose reader has
		// gone, does not end the run.
		FaultCase{"DirectoriesWithReportsToPipeWithoutReader",
			  {{".1.in", directory}, {".15.in", directory}},
			  {},
			  nothing,
			  unread},
		FaultCase{"SeveralFaultsWithReportsToPipeWithoutReaderAndStandardOutputClosed",
			  {{".1.in", directory}, {".9.out", full_disk}, {".20.out", directory}},
			  {1},
			  nothing,
			  unread},
		FaultCase{"DirectoriesWithReportsToFullDisk",
			  {{".1.in", directory}, {".15.in", directory}},
			  {},
			  nothing,
			  full},
		// On musl a failed reopen leaves standard output's descriptor
		// closed, and a file the umask makes read-only refuses a second
		// open to a user other than root: only the file in the way may
		// fail.
		FaultCase{"DirectoryAtInputAsUserUnderReadOnlyUmask",
			  {{".3.in", directory}},
			  {},
			  nothing,
			  kept,
			  0222,
			  true}),
	case_name<FaultCase>);

// In a directory that it may not write to, each file fails with its own
// reason, whatever failed before it, and whichever standard streams were
// closed at start. Run as root, whom no permission stops, the program runs
// as nobody.
class ProgramReadOnlyDirectory : public Program, public testing::WithParamInterface<ClosedCase> {};

TEST_P(ProgramReadOnlyDirectory, ReportsEveryFile)
{
	ASSERT_EQ(0, chmod(dir.c_str(), 0555)) << std::strerror(errno);
	unprivileged = true;
	if (const std::string why = why_not_refused(".", "a directory of mode 0555"); !why.empty())
		GTEST_SKIP() << why;
	std::string expected_err;
	for (const auto &entry : case_files())
		expected_err += "stepcases: " + entry.first + ": " + reason(EACCES) + "\n";
	closed = GetParam().closed;

	EXPECT_EQ(1, run());
	EXPECT_EQ("", out_text);
	EXPECT_EQ(expected_err, err_text);
	EXPECT_EQ(std::vector<std::string>{}, entries());
}

INSTANTIATE_TEST_SUITE_P(Descriptors, ProgramReadOnlyDirectory,
			 testing::Values(ClosedCase{"AllOpen", {}},
					 ClosedCase{"StandardOutputClosed", {1}},
					 ClosedCase{"StandardInputAndOutputClosed", {0, 1}}),
			 case_name<ClosedCase>);

// What the preloaded shim makes of a call.
enum Outcome : unsigned char {
	fail,  // the call fails
	pass,  // the call succeeds, but leaves errno set
	spoil, // as pass, and a printf leaves the stream in error
};

// The word for each outcome in the shim's list of faults.
constexpr const char *outcome_word[] = {"fail", "pass", "spoil"};

// The errno of a call that fails without setting errno: it stays as it was.
constexpr int no_errno = 0;

// A call of the program's on a case file that the preloaded shim makes fail,
// or succeed but leave errno set.
struct Call {
	const char *call; // printf, fflush, close (close(2) or fclose(3)), dup or freopen
	const char *file; // case file it is on
	int err;          // errno it leaves, or no_errno
	Outcome outcome = fail;
};

// The errno of a report that gives no reason but "write error".
constexpr int write_error = 0;

// A line the program must print on stderr: the file and the errno whose
// text it gives, or write_error.
struct Report {
	const char *file;
	int err;
};

struct CallFaultCase {
	const char *name;
	std::vector<Call> faults;
	std::vector<Report> reports; // in the order the files are written
	std::vector<int> closed{};   // standard descriptors closed at start
};

void PrintTo(const CallFaultCase &param, std::ostream *os)
{
	*os << param.name;
}

// A case file on which a call fails, as on a network filesystem that refuses
// a write only at the close, or in a C library whose printf or fflush fails
// with no reason, must be reported with the first reason any call gave, and
// a call that succeeds must not lend its errno to a later failure. The shim
// fails the calls after they have done their work, so even those files hold
// their lines, but for those whose reopen it fails.
class ProgramCallFaults : public Program, public testing::WithParamInterface<CallFaultCase> {};

TEST_P(ProgramCallFaults, ReportsEachFailedFileWithItsReason)
{
	const std::string shim = fault_shim();
	if (shim.empty())
		GTEST_SKIP() << "no fault shim for this program: it needs LD_PRELOAD and /proc, "
				"and a build for the program's C library";
	if (access("/proc/self/fd", R_OK) != 0)
		GTEST_SKIP() << "no /proc here, through which the fault shim finds a call's file";
	std::string faults;
	for (const Call &call : GetParam().faults)
		faults += std::string(faults.empty() ? "" : ",") + outcome_word[call.outcome] +
			  " " + call.call + " " + call.file + " " + std::to_string(call.err);
	std::string expected_err;
	for (const Report &report : GetParam().reports)
		expected_err += std::string("stepcases: ") + report.file + ": " +
				(report.err != write_error ? reason(report.err) : "write error") +
				"\n";
	closed = GetParam().closed;
	const int status = expected_err.empty() ? 0 : 1;
	if (reports_lost())
		expected_err.clear();
	const std::vector<std::string> env = preload(faults);
	ASSERT_FALSE(env.empty()) << "could not link " << shim << " into " << root;
	std::vector<std::string> unopened;
	for (const Call &call : GetParam().faults)
		if (std::strcmp(call.call, "freopen") == 0 && call.outcome == fail)
			unopened.emplace_back(call.file);

	EXPECT_EQ(status, run({}, env));
	EXPECT_EQ("", out_text);
	EXPECT_EQ(expected_err, err_text);
	expect_cases(unopened);
}

INSTANTIATE_TEST_SUITE_P(
	Closes, ProgramCallFaults,
	testing::Values(
		CallFaultCase{"RefusedAtInput", {{"close", ".3.in", EDQUOT}}, {{".3.in", EDQUOT}}},
		CallFaultCase{"RefusedAtMiddleAnswer",
			      {{"close", ".10.out", EDQUOT}},
			      {{".10.out", EDQUOT}}},
		CallFaultCase{"RefusedAtLastAnswer",
			      {{"close", ".20.out", EDQUOT}},
			      {{".20.out", EDQUOT}}},
		CallFaultCase{"RefusedAtSeveral",
			      {{"close", ".1.in", EDQUOT},
			       {"close", ".7.out", EDQUOT},
			       {"close", ".19.in", EDQUOT},
			       {"close", ".20.out", EDQUOT}},
			      {{".1.in", EDQUOT},
			       {".7.out", EDQUOT},
			       {".19.in", EDQUOT},
			       {".20.out", EDQUOT}}},
		// EPERM is errno 1, a reason like any other.
		CallFaultCase{
			"RefusedWithPermission", {{"close", ".7.out", EPERM}}, {{".7.out", EPERM}}},
		CallFaultCase{
			"NoDuplicateAtInput", {{"dup", ".5.in", EMFILE}}, {{".5.in", EMFILE}}},
		CallFaultCase{"NoDuplicateAndRefused",
			      {{"dup", ".2.out", EMFILE},
			       {"close", ".12.in", EDQUOT},
			       {"dup", ".19.out", EMFILE}},
			      {{".2.out", EMFILE}, {".12.in", EDQUOT}, {".19.out", EMFILE}}},
		// The last file is closed by fclose, which needs no free descriptor.
		CallFaultCase{"NoDuplicateAtLastAnswer", {{"dup", ".20.out", EMFILE}}, {}},
		CallFaultCase{"RefusedAtSeveralWithStandardStreamsClosed",
			      {{"close", ".1.in", EDQUOT},
			       {"dup", ".7.out", EMFILE},
			       {"close", ".20.out", EDQUOT}},
			      {{".1.in", EDQUOT}, {".7.out", EMFILE}, {".20.out", EDQUOT}},
			      {0, 1}},
		CallFaultCase{"RefusedWithAllStandardStreamsClosed",
			      {{"close", ".3.in", EDQUOT}, {"close", ".20.out", EDQUOT}},
			      {{".3.in", EDQUOT}, {".20.out", EDQUOT}},
			      {0, 1, 2}}),
	case_name<CallFaultCase>);

INSTANTIATE_TEST_SUITE_P(
	Writes, ProgramCallFaults,
	testing::Values(
		// As musl and Windows' runtime fail a write: inside printf.
		CallFaultCase{
			"FailedInsidePrintf", {{"printf", ".5.in", ENOSPC}}, {{".5.in", ENOSPC}}},
		CallFaultCase{"FailedInsidePrintfThenRefused",
			      {{"printf", ".6.out", ENOSPC}, {"close", ".6.out", EDQUOT}},
			      {{".6.out", ENOSPC}}},
		CallFaultCase{"PrintfFailedWithNoReason",
			      {{"printf", ".4.in", no_errno}},
			      {{".4.in", write_error}}},
		// errno left set by the close before, which succeeded, is no reason.
		CallFaultCase{"PrintfFailedWithNoReasonAfterStaleErrno",
			      {{"close", ".8.in", ENOMEM, pass}, {"printf", ".8.out", no_errno}},
			      {{".8.out", write_error}}},
		CallFaultCase{"FlushFailedWithNoReason",
			      {{"printf", ".6.out", ENOMEM, pass}, {"fflush", ".6.out", no_errno}},
			      {{".6.out", write_error}}},
		CallFaultCase{"FlushFailedAtLastAnswer",
			      {{"fflush", ".20.out", EIO}},
			      {{".20.out", EIO}}},
		CallFaultCase{"FailedInsidePrintfWithStandardOutputClosed",
			      {{"printf", ".1.in", ENOSPC}, {"fflush", ".13.out", EIO}},
			      {{".1.in", ENOSPC}, {".13.out", EIO}},
			      {1}},
		// A printf that succeeds but leaves the stream in error has failed,
		// for the reason errno then gives.
		CallFaultCase{"PrintfSucceededLeavingStreamInError",
			      {{"printf", ".11.in", EIO, spoil}},
			      {{".11.in", EIO}}},
		// errno left set by a printf that succeeded is not the close's reason.
		CallFaultCase{"PrintfLeftErrnoThenRefused",
			      {{"printf", ".9.in", ENOMEM, pass}, {"close", ".9.in", EDQUOT}},
			      {{".9.in", EDQUOT}}},
		CallFaultCase{"PrintfLeftErrnoAtLastAnswerThenRefused",
			      {{"printf", ".20.out", ENOMEM, pass}, {"close", ".20.out", EDQUOT}},
			      {{".20.out", EDQUOT}}}),
	case_name<CallFaultCase>);

// The C library's reopen fails as its open fails, though the file itself
// could be opened. The report must give the open's reason, not the EBADF of
// the library then closing standard output's descriptor, which is closed
// already where standard output was closed at start, or on musl after a
// failed reopen.
INSTANTIATE_TEST_SUITE_P(
	Reopens, ProgramCallFaults,
	testing::Values(CallFaultCase{"FailedAtMiddleAnswer",
				      {{"freopen", ".7.out", EDQUOT}},
				      {{".7.out", EDQUOT}}},
			CallFaultCase{"FailedAtLastAnswer",
				      {{"freopen", ".20.out", ENFILE}},
				      {{".20.out", ENFILE}}},
			CallFaultCase{"FailedAfterAnother",
				      {{"freopen", ".1.in", EDQUOT}, {"freopen", ".1.out", ENFILE}},
				      {{".1.in", EDQUOT}, {".1.out", ENFILE}}},
			CallFaultCase{"FailedWithStandardOutputClosed",
				      {{"freopen", ".1.in", EDQUOT}},
				      {{".1.in", EDQUOT}},
				      {1}},
			CallFaultCase{"FailedTwiceWithStandardInputAndOutputClosed",
				      {{"freopen", ".1.in", EDQUOT}, {"freopen", ".2.out", ENFILE}},
				      {{".1.in", EDQUOT}, {".2.out", ENFILE}},
				      {0, 1}}),
	case_name<CallFaultCase>);

struct ShimListCase {
	const char *name;
	const char *faults; // a list the shim cannot read
	const char *named;  // what its refusal must name
};

void PrintTo(const ShimListCase &param, std::ostream *os)
{
	*os << param.name;
}

// A row whose list of faults holds a word the shim does not know must fail,
// not run the program as though nothing were listed.
class ProgramFaultShimList : public Program, public testing::WithParamInterface<ShimListCase> {};

TEST_P(ProgramFaultShimList, RefusesWhatItCannotRead)
{
	const std::vector<std::string> env = preload(GetParam().faults);
	if (env.empty())
		GTEST_SKIP() << "no fault shim for this program";

	EXPECT_EQ(125, run({}, env));
	EXPECT_NE(std::string::npos, err_text.find(GetParam().named)) << err_text;
	EXPECT_EQ(std::vector<std::string>{}, entries());
}

INSTANTIATE_TEST_SUITE_P(
	Lists, ProgramFaultShimList,
	testing::Values(ShimListCase{"UnknownMode", "fial close .3.in 5", ": fial\n"},
			ShimListCase{"UnknownCall", "fail close .3.in 5,fail clsoe .4.in 5",
				     ": clsoe\n"},
			ShimListCase{"MissingErrno", "fail close .3.in", ": fail close .3.in\n"},
			ShimListCase{"ErrnoNotANumber", "fail close .3.in EIO", ": EIO\n"}),
	case_name<ShimListCase>);

} // namespace
