#!/usr/bin/env bash
# Runs scripts/deps build against stand-ins for apt-get, apt-cache, sudo,
# id and the tools it looks for, on a PATH that holds nothing else, and
# checks its exit status and what it says: a refusal exits 1, whole, where
# apt-cache is missing, fails or is cut short; a sudo that refuses
# DEBIAN_FRONTEND gets the call again without it; a failed call is judged
# by what is missing after it. Written for bash 3.2, as scripts/deps is.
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

# Runs case $1: the stand-ins its words "$2" name, then checks that the
# status is $3, that stderr holds each line of $4 and none of $5.
try()
{
	local name=$1 words=" $2 " status=$3 want=$4 unwanted=$5 rc=0 line tool
	rm -rf "${work:?}/bin" && mkdir "$work/bin"
	for tool in cat chmod cut env grep mktemp rm sed tee tr; do
		ln -s "$(command -v "$tool")" "$work/bin/$tool"
	done
	stub c++ 'cat >/dev/null'
	case $words in *' root '*) stub id 'echo 0' ;; *) stub id 'echo 1000' ;; esac
	case $words in *' apt '*)
		stub dpkg-query 'exit 1'
		# apt-get logs its calls; install brings the tools BRINGS names,
		# then ends with INSTALL_STATUS.
		stub apt-get 'echo "$*" >>"$WORK/calls"
			[[ $1 == install ]] || exit 0
			for tool in $BRINGS; do
				printf "#!/bin/sh\necho cmake version 3.25.1\n" >"$WORK/bin/$tool"
				chmod +x "$WORK/bin/$tool"
			done
			exit ${INSTALL_STATUS:-0}'
		;;
	esac
	case $words in
	*' no-lists '*) stub apt-cache 'echo "E: No packages found" >&2; exit 100' ;;
	# A Version line, then more than a pipe holds.
	*' long-show '*) stub apt-cache 'echo "Version: 3.18.4-2"
			for i in {1..2000}; do echo "Description: $i ............................."; done' ;;
	esac
	case $words in
	*' sudo-keeps-env '*) stub sudo '[[ $1 != -n ]] || shift; exec env "$@"' ;;
	*' sudo-refuses-env '*) stub sudo '[[ $1 != -n ]] || shift
			if [[ $1 == *=* ]]; then
				echo "sudo: sorry, you are not allowed to set the following environment variables: ${1%%=*}" >&2
				exit 1
			fi
			exec env "$@"' ;;
	*' sudo-refuses '*) stub sudo 'echo "sudo: a password is required" >&2; exit 1' ;;
	esac
	rm -f "$work/calls"
	env -i PATH="$work/bin" WORK="$work" CXX=c++ ${BRINGS+"BRINGS=$BRINGS"} \
		${INSTALL_STATUS+"INSTALL_STATUS=$INSTALL_STATUS"} \
		"$BASH" scripts/deps build </dev/null >/dev/null 2>"$work/stderr" || rc=$?
	local ok=yes
	((rc == status)) || ok=''
	while IFS= read -r line; do
		[[ -z $line ]] || grep -qF -- "$line" "$work/stderr" || ok=''
	done <<<"$want"
	while IFS= read -r line; do
		[[ -z $line ]] || ! grep -qF -- "$line" "$work/stderr" || ok=''
	done <<<"$unwanted"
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
# scripts/deps wraps what it says at 80 columns.
try WithoutAptCache '' 1 'without apt-get nothing is installed here; missing:
cmake 3.25 or later, ninja.
macOS:          brew install cmake ninja' ''
try BeforeTheFirstUpdate 'apt no-lists' 1 'not root and no sudo, so nothing can be installed;
They come with:' 'older than 3.25'
try AptCacheCutShort 'apt long-show' 1 'The cmake that apt-get would install is CMake 3.18.4, older than 3.25.
cmake -S . -B build/plain -G Ninja' ''
BRINGS='cmake ninja' try SudoRefusesTheVariable 'apt sudo-refuses-env' 0 \
	'apt-get runs again, without DEBIAN_FRONTEND' 'missing'
BRINGS='cmake ninja' try SudoKeepsTheVariable 'apt sudo-keeps-env' 0 '' 'runs again'
try SudoRefuses 'apt sudo-refuses' 1 'sudo apt-get update ended with status 1; missing:
cmake 3.25 or later, ninja.' 'runs again'
BRINGS='cmake ninja' INSTALL_STATUS=100 try FailsHavingBroughtAll 'apt root' 0 \
	'apt-get install ended with status 100; nothing is missing.' 'missing:'
BRINGS=cmake INSTALL_STATUS=100 try StopsPartWay 'apt root' 1 \
	'apt-get install ended with status 100; missing: ninja.' 'missing: cmake'
exit $failed
