#!/usr/bin/env bash
# run.sh as a new user starts it: twice, from a folder of the user's own. The first session
# reads the folder's data file, fits, plots, writes a hardcopy and saves; the second restores
# and replots. The files must all be in that folder, the first journal kept as version 1.
# Argument: the build folder of the program under test, which run.sh starts as it is.
set -uo pipefail
repo=$(cd "$(dirname "$0")/../.." && pwd -P)
build=$(realpath "$1")
work=$(mktemp -d "${TMPDIR:-/tmp}/orvanda-run.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/user" "$work/home"
cd "$work/user" || exit 1
printf '1 5.1\n2 6.9\n3 9.0\n4 11.1\n5 12.9\n' > decay.dat

fail=0
check() {  # check DESCRIPTION COMMAND...: the command must succeed
  local what=$1; shift
  "$@" > /dev/null 2>&1 || { echo "failed: $what"; fail=1; }
}
start() {  # start NAME: run.sh from the user's folder with NAME.in on standard input
  env -i HOME="$work/home" USER=tester PATH="$PATH" TERM=dumb LANG=C LC_ALL=C \
    KELVOR_TERMINAL_TYPE=NONGRAPHICS ORVANDA_BUILD_DIR="$build" \
    timeout 120 bash "$repo/run.sh" < "$1.in" > "$1.out" 2> "$1.err"
  echo "--- $1"; cat "$1.out"
}

cat > first.in <<'IN'
READ decay.dat x y
A = 1
B = 1
SCALAR\VARY A B
FIT\NOMESSAGES y = A+B*x
= ABS(B-1.98) < 0.01
GRAPH x y
HARDCOPY S fit.eps
SAVE fit.sav
EXIT
IN
cat > second.in <<'IN'
RESTORE fit.sav
= ABS(B-1.98) < 0.01
REPLOT
HARDCOPY S again.eps
EXIT
IN
start first
start second
check "data file read in the user's folder" grep -q "^ORVANDA:= ABS(B-1.98) < 0.01" first.out
check "fit result" test "$(grep -A1 -F '= ABS(B-1.98)' first.out | tail -1)" = " 1"
check "restored result" test "$(grep -A1 -F '= ABS(B-1.98)' second.out | tail -1)" = " 1"
check "no error" test -z "$(grep -i -e error -e unable first.out second.out)"
check "hardcopy of the first session" grep -q showpage fit.eps
check "hardcopy of the replot" grep -q showpage again.eps
check "first journal kept" grep -q "READ decay.dat x y" orvanda.journal.1
check "second journal" grep -q "RESTORE fit.sav" orvanda.journal
check "nothing else kept" test ! -e orvanda.journal.2
check "no history kept from a pipe" test ! -e "$work/home/.orvanda_history"
exit $fail
