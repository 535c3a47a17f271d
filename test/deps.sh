#!/usr/bin/env bash
# Runs scripts/deps against stand-ins for apt-get, apt-cache, dpkg-query,
# sudo, id, the compiler and the tools it looks for, on a PATH that holds
# them and a few host tools (cat, cut, grep and the like), with no
# controlling terminal and standard input /dev/null, as CI runs it. Each
# stand-in does what its program does in the case modelled, and the checks
# are of the exit status, of what reaches stderr and of the calls apt-get
# got: refusals exit 1 whole, with advice that can be followed as printed;
# sudo rules that refuse DEBIAN_FRONTEND or a password get what they allow;
# a failed call is judged by what is missing after it; closed or unwritable
# streams, an unusable TMPDIR and a tool without its execute bit change
# nothing but what reaches stderr. Written for bash 3.2, as scripts/deps is.
# shellcheck disable=SC2016 # the stand-ins' bodies expand their own variables
set -euo pipefail
cd "$(dirname "$0")/.."

# Under build/, as TMPDIR may be mounted noexec.
mkdir -p build
work=$(mktemp -d "$PWD/build/deps.XXXXXX")
trap 'rm -rf "$work"' EXIT
failed=0

# Writes the stand-in $1 into the PATH, with the body $2.
stub()
{
	printf '#!%s\n%s\n' "$BASH" "$2" >"$work/bin/$1"
	chmod +x "$work/bin/$1"
}

# Runs "${@:2}" in a session of its own, so without a controlling terminal
# wherever this runs, with standard output closed where $1 is stdout-closed,
# standard error where it is stderr-closed, or with standard error a pipe
# whose reader has gone where it is stderr-broken: perl itself opens closed
# standard streams on /dev/null. Its status is the command's, or 128 and
# the number of the signal that ended it.
detached()
{
	perl -MPOSIX -e '
		my $how = shift(@ARGV);
		my $pid = fork() // die "fork: $!";
		if ($pid) { waitpid($pid, 0); exit($? & 127 ? 128 + ($? & 127) : $? >> 8) }
		POSIX::setsid() or die "setsid: $!";
		if ($how eq "stderr-broken") { pipe(my $r, my $w) or die; close($r); POSIX::dup2(fileno($w), 2) }
		POSIX::close(1) if $how eq "stdout-closed";
		POSIX::close(2) if $how eq "stderr-closed";
		exec(@ARGV) or die "exec: $!"' "$@"
}

# Runs case $1: scripts/deps $SET (build by default) with the stand-ins its
# words "$2" name, then checks that the status is $3, that stderr holds each
# line of $4 and none of $5, and, where CALLS is set, that apt-get was
# called with its lines and no others. BRINGS names the tools an install
# brings, HAS those there before, CANDIDATE the version of CMake apt-cache
# knows once it has lists, INSTALL_STATUS the status of the install.
try()
{
	local name=$1 words=" $2 " status=$3 want=$4 unwanted=$5 rc=0 line tool ok=yes
	local err=$work/stderr tmpdir=$work/tmp how=-
	rm -rf "${work:?}/bin" "$work/calls" "$work/lists" "$work/lock" "$err" && mkdir -p "$work/bin" "$tmpdir"
	for tool in cat chmod cut env grep mktemp rm sed tr; do
		ln -s "$(command -v "$tool")" "$work/bin/$tool"
	done
	# A compiler that, as clang does, keeps its object in TMPDIR.
	stub c++ 'while (($#)); do [[ $1 != -o ]] || out=$2; shift; done
		cat >/dev/null && : >"${TMPDIR:-/tmp}/c++.$$.o" && rm "${TMPDIR:-/tmp}/c++.$$.o" && : >"$out"'
	for tool in ${HAS-}; do
		printf '#!/bin/sh\necho cmake version 3.25.1\n' >"$work/bin/$tool" && chmod +x "$work/bin/$tool"
	done
	case $words in *' root '*) stub id 'echo 0' ;; *) stub id 'echo 1000' ;; esac
	case $words in *' apt '*)
		stub dpkg-query 'exit 1'
		# Its lock, opened first, takes the lowest free descriptor, as
		# open(2) gives it: stderr's where that is closed. update fetches
		# the lists. install asks its question, as where it brings more
		# than the packages named, unless given -y, and takes the end of
		# input for "no"; debconf, told nothing, asks too, by whiptail on
		# a terminal not dumb, which waits for ever (here it stops).
		stub apt-get ': 9>&2 || exec 2>>"$WORK/lock"
			echo "$*" >>"$WORK/calls"
			if [[ $1 == update ]]; then
				: >"$WORK/lists"
				echo "W: Some index files failed to download. They have been ignored, or old ones used instead." >&2
				exit 0
			fi
			[[ " $* " == *" -y "* ]] || { echo "Do you want to continue? [Y/n] Abort." && exit 1; }
			env | grep -qx DEBIAN_FRONTEND=noninteractive || env | grep -qx TERM=dumb ||
				{ echo "debconf: whiptail would wait here for an answer" >&2 && exit 100; }
			for tool in $BRINGS; do
				printf "#!/bin/sh\necho cmake version 3.25.1\n" >"$WORK/bin/$tool"
				chmod +x "$WORK/bin/$tool"
			done
			exit "${INSTALL_STATUS:-0}"'
		stub apt-cache '[[ -e $WORK/lists ]] || { echo "E: No packages found" >&2 && exit 100; }
			echo "Version: $CANDIDATE-1"'
		;;
	esac
	case $words in *' lists '*) : >"$work/lists" ;; esac
	case $words in
	# A Version line, then more than a pipe holds.
	*' long-show '*) stub apt-cache 'echo "Version: $CANDIDATE-2"
			for i in {1..2000}; do echo "Description: $i ............................."; done' ;;
	esac
	case $words in
	# A rule for all commands with NOPASSWD and SETENV.
	*' sudo-for-all '*) stub sudo '[[ $1 != -n ]] || shift; exec env "$@"' ;;
	# A NOPASSWD rule for apt-get alone, which refuses variables.
	*' sudo-for-apt-get '*) stub sudo '[[ $1 != -n ]] || shift
			if [[ $1 == *=* ]]; then
				echo "sudo: sorry, you are not allowed to set the following environment variables: ${1%%=*}" >&2
				exit 1
			fi
			exec env "$@"' ;;
	# A rule that asks for the password, here where there is no terminal.
	*' sudo-with-password '*) stub sudo '[[ $1 == -n ]] ||
				echo "sudo: a terminal is required to read the password; either use the -S option to read from standard input or configure an askpass helper" >&2
			echo "sudo: a password is required" >&2
			exit 1' ;;
	esac
	case $words in *' stale-ninja '*) : >"$work/bin/ninja" ;; esac
	case $words in *' no-tmpdir '*) tmpdir=$work/none ;; esac
	case $words in
	*' stdout-closed '*) how=stdout-closed ;;
	*' stderr-closed '*) how=stderr-closed err=/dev/null ;;
	*' stderr-full '*) err=/dev/full ;;
	*' stderr-broken '*) how=stderr-broken err=/dev/null ;;
	esac
	if [[ $err == /dev/full && ! -w /dev/full ]]; then
		echo "deps: $name: skipped: no /dev/full here"
		return
	fi
	detached "$how" env -i PATH="$work/bin" WORK="$work" TERM=xterm TMPDIR="$tmpdir" \
		BRINGS="${BRINGS-}" CANDIDATE="${CANDIDATE-3.25.1}" INSTALL_STATUS="${INSTALL_STATUS-0}" \
		"$BASH" scripts/deps "${SET-build}" </dev/null >/dev/null 2>"$err" || rc=$?
	[[ $err == "$work/stderr" ]] || : >"$work/stderr"
	((rc == status)) || ok=''
	while IFS= read -r line; do
		[[ -z $line ]] || grep -qF -- "$line" "$work/stderr" || ok=''
	done <<<"$want"
	while IFS= read -r line; do
		[[ -z $line ]] || ! grep -qF -- "$line" "$work/stderr" || ok=''
	done <<<"$unwanted"
	case $words in *' quiet '*) [[ ! -s $work/stderr ]] || ok='' ;; esac
	[[ ! -s $work/lock ]] || ok=''
	if [[ -n ${CALLS+set} && $(cat "$work/calls" 2>/dev/null) != "$CALLS" ]]; then
		ok=''
	fi
	if [[ -n $ok ]]; then
		echo "deps: $name: ok"
	else
		echo "deps: $name: FAILED: status $rc, wanted $status; stderr:" >&2
		cat "$work/stderr" >&2
		[[ ! -e $work/calls ]] || { echo "apt-get was called with:" >&2 && cat "$work/calls" >&2; }
		failed=1
	fi
}

# Each line a case looks for is whole on one line of stderr, where
# scripts/deps wraps what it says at 80 columns. $install: the calls that
# bring cmake and ninja.
install=$'update\ninstall -y --no-install-recommends cmake ninja-build'

# Refusals. BeforeTheFirstUpdate runs no update: apt-cache has no lists,
# and there is no sudo.
try WithoutAptGet '' 1 'without apt-get nothing is installed here; missing:
cmake 3.25 or later, ninja.
macOS:          brew install cmake ninja' ''
try BeforeTheFirstUpdate 'apt' 1 'not root and no sudo, so nothing can be installed;
They come with:' 'older than'
CANDIDATE=3.18.4 SET=test try AptCacheCutShort 'apt long-show' 1 \
	'The cmake that apt-get would install is CMake 3.18.4, older than 3.25.
    cmake -S . -B build/plain -G Ninja && cmake --build build/plain
    (mkdir -p cases && cd cases && ../build/plain/stepcases)
    (cd build/plain && ctest --output-on-failure --no-tests=error)' ''
# What the older-CMake advice prints needs only the packages named.
CANDIDATE=3.18.4 try OlderCMakeToBuild 'apt lists' 1 'apt-get install cmake ninja-build
    cmake -S . -B build/plain -G Ninja && cmake --build build/plain
    (mkdir -p cases && cd cases && ../build/plain/stepcases)' 'ctest'
CANDIDATE=3.18.4 SET=bench try OlderCMakeToBenchmark 'apt lists' 1 \
	'apt-get install cmake ninja-build libbenchmark-dev valgrind
    cmake -S . -B build/plain -G Ninja && cmake --build build/plain
    (mkdir -p cases && cd cases && ../build/plain/stepcases)' 'ctest'
CANDIDATE=3.13.4 SET=test try OlderThanAnyBuild 'apt lists' 1 'CMake 3.13.4, older than 3.25.
A newer CMake comes with' 'cmake -S'
CANDIDATE=3.18.4 CALLS=update try OlderCMakeAfterTheUpdate 'apt root' 1 \
	'scripts/deps --no-presets build && cmake -S . -B build/plain -G Ninja && cmake --build build/plain' 'ctest'
CANDIDATE=3.18.4 CALLS=update SET=ci try OlderCMakeForTheChecks 'apt root' 1 \
	'scripts/deps --no-presets test && cmake -S . -B build/plain -G Ninja && cmake --build build/plain
    (cd build/plain && ctest --output-on-failure --no-tests=error)' ''

# sudo, and what apt-get and sudo say reaching stderr.
BRINGS='cmake ninja' CALLS=$install try SudoForAll 'apt lists sudo-for-all' 0 \
	'W: Some index files failed to download.' 'runs again'
BRINGS='cmake ninja' CALLS=$install try SudoForAptGetAlone 'apt lists sudo-for-apt-get' 0 \
	'sudo: sorry, you are not allowed to set the following environment variables: DEBIAN_FRONTEND
apt-get runs again, without DEBIAN_FRONTEND
W: Some index files failed to download.' 'missing'
try SudoWithPassword 'apt lists sudo-with-password' 1 'sudo: a password is required
sudo apt-get update ended with status 1; missing:
cmake 3.25 or later, ninja.' 'runs again'

# A failed call, or one that leaves something missing.
BRINGS='cmake ninja' INSTALL_STATUS=100 try FailsHavingBroughtAll 'apt root lists' 0 \
	'apt-get install ended with status 100; nothing is missing.' 'missing:'
BRINGS=cmake INSTALL_STATUS=100 try StopsPartWay 'apt root lists' 1 \
	'apt-get install ended with status 100; missing: ninja.' 'missing: cmake'
BRINGS=cmake try LeavesOneMissing 'apt root lists' 1 'apt-get did not bring everything; missing: ninja.' ''

# Streams, TMPDIR and the execute bit.
BRINGS='cmake ninja' CALLS=$install try StandardOutputClosed 'apt root lists stdout-closed' 0 \
	'scripts/deps: installing cmake ninja-build' ''
BRINGS='cmake ninja' CALLS=$install try StandardErrorClosed 'apt lists sudo-for-apt-get stderr-closed' 0 '' ''
BRINGS='cmake ninja' CALLS=$install try StandardErrorFull 'apt root lists stderr-full' 0 '' ''
BRINGS='cmake ninja' CALLS=$install try StandardErrorWithoutReader 'apt lists sudo-for-apt-get stderr-broken' 0 '' ''
HAS='cmake ninja' CALLS='' try TmpdirMissingWithAllThere 'apt no-tmpdir quiet' 0 '' ''
BRINGS=ninja HAS=cmake CALLS=$'update\ninstall -y --no-install-recommends ninja-build' \
	try TmpdirMissing 'apt root lists no-tmpdir' 0 'scripts/deps: installing ninja-build' ''
BRINGS=ninja HAS=cmake CALLS=$'update\ninstall -y --no-install-recommends ninja-build' \
	try NinjaWithoutExecuteBit 'apt root lists stale-ninja' 0 'scripts/deps: installing ninja-build' ''
exit $failed
