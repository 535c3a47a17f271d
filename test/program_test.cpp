#include <fcntl.h>
#include <ftw.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <dirent.h>
#include <gtest/gtest.h>

#include "expected.h"

extern "C" char **environ; // POSIX leaves its declaration to the program

namespace {

std::string slurp(const std::string &path)
{
	std::ifstream in(path, std::ios::binary);
	std::ostringstream s;
	s << in.rdbuf();
	return s.str();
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

int remove_entry(const char *path, const struct stat *, int, struct FTW *)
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
	const pid_t fg = fork();
	if (fg == 0) {
		char c = 0;
		setpgid(0, 0);
		while (read(hold, &c, 1) < 0 && errno == EINTR) {
		}
		_exit(0);
	}
	return fg > 0 && setpgid(fg, fg) == 0 && tcsetpgrp(fd, fg) == 0 && close(fd) == 0;
}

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
		std::string tmpl = testing::TempDir() + "stepcases.XXXXXX";
		ASSERT_NE(nullptr, mkdtemp(tmpl.data())) << std::strerror(errno);
		root = tmpl;
		dir = root + "/cases";
		ASSERT_EQ(0, mkdir(dir.c_str(), 0755)) << std::strerror(errno);
	}

	void TearDown() override
	{
		if (!root.empty())
			nftw(root.c_str(), remove_entry, 16, FTW_DEPTH | FTW_PHYS);
	}

	// Runs the program with `args`, and `env` before its inherited
	// environment, as `tty` and `closed_stdin` say; returns its exit
	// status, or -1 if it did not exit normally.
	int run(std::vector<std::string> args = {}, std::vector<std::string> env = {})
	{
		std::string out_path = root + "/stdout", err_path = root + "/stderr";
		std::vector<char *> argv{const_cast<char *>(STEPCASES_EXE)};
		for (auto &a : args)
			argv.push_back(a.data());
		argv.push_back(nullptr);
		std::vector<char *> envp;
		for (auto &e : env)
			envp.push_back(e.data());
		for (char **e = environ; *e != nullptr; e++)
			envp.push_back(*e);
		envp.push_back(nullptr);

		int hold[2];
		if (pipe(hold) != 0)
			return -1;
		std::fflush(nullptr);
		pid_t pid = fork();
		if (pid == 0) {
			int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
			int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
			if (out < 0 || err < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0 ||
			    close(out) != 0 || close(err) != 0 || close(hold[1]) != 0 ||
			    (!tty.empty() && !into_background(tty.c_str(), hold[0])) ||
			    close(hold[0]) != 0 || (closed_stdin && close(0) != 0) ||
			    chdir(dir.c_str()) != 0)
				_exit(126);
			execve(argv[0], argv.data(), envp.data());
			_exit(127);
		}
		close(hold[0]);
		int status = 0;
		const bool waited = pid > 0 && waitpid(pid, &status, 0) == pid;
		close(hold[1]);
		if (!waited)
			return -1;
		out_text = slurp(out_path);
		err_text = slurp(err_path);
		return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
	}

	std::string path(const std::string &name) const
	{
		return dir + "/" + name;
	}

	std::vector<std::string> entries() const
	{
		std::vector<std::string> names;
		if (DIR *d = opendir(dir.c_str())) {
			while (const dirent *e = readdir(d))
				if (std::strcmp(e->d_name, ".") != 0 &&
				    std::strcmp(e->d_name, "..") != 0)
					names.emplace_back(e->d_name);
			closedir(d);
		}
		std::sort(names.begin(), names.end());
		return names;
	}

	// Checks that the directory holds just the forty case files and that
	// each holds its line, but for the files named in `spoilt`.
	void expect_cases(const std::vector<std::string> &spoilt = {}) const
	{
		std::vector<std::string> names;
		for (const auto &[name, line] : case_files()) {
			names.push_back(name);
			if (std::find(spoilt.begin(), spoilt.end(), name) == spoilt.end()) {
				EXPECT_EQ(line, slurp(path(name))) << name;
			}
		}
		std::sort(names.begin(), names.end());
		EXPECT_EQ(names, entries());
	}

	std::string root, dir;
	std::string tty;           // a terminal to run on as a background job, if any
	bool closed_stdin = false; // whether to start with standard input closed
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

// Each file's close is checked on a duplicate of its descriptor; with
// standard input closed that duplicate is descriptor 0, no failure.
TEST_F(Program, WritesFortyFilesWithStandardInputClosed)
{
	closed_stdin = true;
	EXPECT_EQ(0, run());
	EXPECT_EQ("", out_text);
	EXPECT_EQ("", err_text);
	expect_cases();
}

void PrintTo(const ArgsCase &c, std::ostream *os)
{
	*os << c.name;
}

// What stands at a case file's name.
enum Block {
	directory, // a directory: the file cannot be created
	full_disk, // a link to /dev/full: the write fails at the flush
	terminal,  // a link to a terminal that refuses writes: the write fails inside printf
};

struct Fault {
	const char *file; // case file the fault stands at
	Block block;      // what stands there
};

struct FaultCase {
	const char *name;
	std::vector<Fault> faults; // in the order the files are written
};

void PrintTo(const FaultCase &c, std::ostream *os)
{
	*os << c.name;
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
			if (access("/dev/full", W_OK) != 0)
				GTEST_SKIP() << "no /dev/full on this system";
			ASSERT_EQ(0, symlink("/dev/full", name.c_str())) << std::strerror(errno);
			err = ENOSPC;
			break;
		case terminal:
			ASSERT_TRUE(tty.empty()) << "one terminal a run";
			ASSERT_NE("", open_terminal()) << std::strerror(errno);
			ASSERT_EQ(0, symlink(tty.c_str(), name.c_str())) << std::strerror(errno);
			err = EIO;
			break;
		}
		expected_err +=
			std::string("stepcases: ") + fault.file + ": " + std::strerror(err) + "\n";
		spoilt.emplace_back(fault.file);
	}

	EXPECT_EQ(1, run());
	EXPECT_EQ("", out_text);
	EXPECT_EQ(expected_err, err_text);
	expect_cases(spoilt);
	for (const Fault &fault : GetParam().faults) {
		struct stat st {};
		ASSERT_EQ(0, lstat(path(fault.file).c_str(), &st)) << fault.file;
		EXPECT_EQ(fault.block == directory, S_ISDIR(st.st_mode)) << fault.file;
		EXPECT_EQ(fault.block != directory, S_ISLNK(st.st_mode)) << fault.file;
	}
}

INSTANTIATE_TEST_SUITE_P(
	Files, ProgramFaults,
	testing::Values(FaultCase{"DirectoryAtFirstInput", {{".1.in", directory}}},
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
				   {".20.out", full_disk}}}),
	case_name<FaultCase>);

struct CloseFault {
	const char *file; // case file the fault stands at
	bool dup;         // no duplicate of its descriptor can be had, else its close fails
};

struct CloseFaultCase {
	const char *name;
	std::vector<CloseFault> faults; // in the order the files are written
};

void PrintTo(const CloseFaultCase &c, std::ostream *os)
{
	*os << c.name;
}

// A case file whose close fails, as on a network filesystem that reports a
// refused write only then, must be reported like any other failure. A shim
// preloaded into the program makes the closes of the chosen files fail after
// they have really closed, so even those files hold their lines.
class ProgramCloseFaults : public Program, public testing::WithParamInterface<CloseFaultCase> {};

TEST_P(ProgramCloseFaults, ReportsEachRefusedCloseAndWritesTheRest)
{
#ifndef STEPCASES_CLOSE_SHIM
	GTEST_SKIP() << "the close shim needs LD_PRELOAD and /proc, which this system lacks";
#else
	std::string closes, dups, expected_err;
	for (const CloseFault &fault : GetParam().faults) {
		std::string &list = fault.dup ? dups : closes;
		list += (list.empty() ? "" : ":") + std::string(fault.file);
		expected_err += std::string("stepcases: ") + fault.file + ": " +
				std::strerror(fault.dup ? EMFILE : EDQUOT) + "\n";
	}

	EXPECT_EQ(1, run({}, {"LD_PRELOAD=" STEPCASES_CLOSE_SHIM,
			      "ASAN_OPTIONS=verify_asan_link_order=0",
			      "STEPCASES_FAIL_CLOSE=" + closes, "STEPCASES_FAIL_DUP=" + dups}));
	EXPECT_EQ("", out_text);
	EXPECT_EQ(expected_err, err_text);
	expect_cases();
#endif
}

INSTANTIATE_TEST_SUITE_P(
	Files, ProgramCloseFaults,
	testing::Values(CloseFaultCase{"RefusedAtInput", {{".3.in", false}}},
			CloseFaultCase{"RefusedAtMiddleAnswer", {{".10.out", false}}},
			CloseFaultCase{"RefusedAtLastAnswer", {{".20.out", false}}},
			CloseFaultCase{"RefusedAtSeveral",
				       {{".1.in", false},
					{".7.out", false},
					{".19.in", false},
					{".20.out", false}}},
			CloseFaultCase{"NoDuplicateAtInput", {{".5.in", true}}},
			CloseFaultCase{"NoDuplicateAndRefused",
				       {{".2.out", true}, {".12.in", false}, {".19.out", true}}}),
	case_name<CloseFaultCase>);

} // namespace
