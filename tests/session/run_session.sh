#!/usr/bin/env bash
# Runs one session test: feeds NAME.in to orvanda on standard input inside a fresh
# working directory and compares what comes out with the expected files beside it.
# See README.md in this folder for the file conventions.
set -uo pipefail
bin=$(realpath "$1")
input=$2
base=${input%.in}
name=$(basename "$base")

work=$(mktemp -d "${TMPDIR:-/tmp}/orvanda-session.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/home" "$work/orvanda_dir"
[ -d "$base.fix" ] && cp -a "$base.fix/." "$work/"

keep_banner=0
# The shared folder beside the checkout (reference files written by other programs).
shared=${ORVANDA_SHARED_DIR:-$(dirname "$(realpath "$0")")/../../../shared}
want_status=0
filters=()
envs=(HOME="$work/home" USER=tester LOGNAME=tester KELVOR_TERMINAL_TYPE=NONGRAPHICS
      ORVANDA_DIR="$work/orvanda_dir" TERM=dumb LANG=C LC_ALL=C TZ=UTC PATH="$PATH")
[ -n "${ASAN_OPTIONS:-}" ] && envs+=(ASAN_OPTIONS="$ASAN_OPTIONS")
[ -n "${UBSAN_OPTIONS:-}" ] && envs+=(UBSAN_OPTIONS="$UBSAN_OPTIONS")
while IFS= read -r line; do
  case "$line" in
    '#! keep-banner') keep_banner=1 ;;
    '#! status '*) want_status=${line#'#! status '} ;;
    '#! env '*) value=${line#'#! env '}; envs+=("${value//@BINDIR@/$(dirname "$bin")}") ;;
    '#! filter '*) filters+=(-e "${line#'#! filter '}") ;;
    '#! shared '*)
      wanted=${line#'#! shared '}
      if [ ! -f "$shared/$wanted" ]; then echo "skipped: no shared file $wanted"; exit 77; fi
      cp "$shared/$wanted" "$work/" && chmod u+w "$work/$(basename "$wanted")" ;;
  esac
done < "$input"
grep -v '^#! ' "$input" > "$work/stdin.txt"

# The time limit only guards against a hang: the longest session has taken 40 s on a busy
# machine without the sanitizers, and they make it some times slower.
(cd "$work" && env -i "${envs[@]}" timeout 900 "$bin" < stdin.txt > stdout.txt 2> stderr.txt)
status=$?

normalize() {  # apply the test's filters to a file, in place
  [ ${#filters[@]} -gt 0 ] && sed -i "${filters[@]}" "$1"
  return 0
}
strip_banner() {  # drop the leading lines that begin with an asterisk (the banner frame)
  awk 'skipping && /^ ?\*/ {next} {skipping=0; print}' skipping=1 "$1" > "$1.tmp" && mv "$1.tmp" "$1"
}

fail=0
normalize "$work/stdout.txt"; normalize "$work/stderr.txt"
[ $keep_banner = 1 ] || strip_banner "$work/stdout.txt"
if [ -n "${ORVANDA_SESSION_UPDATE:-}" ]; then  # rewrite the expected output from this run
  cp "$work/stdout.txt" "$base.out"
  [ -f "$base.err" ] && cp "$work/stderr.txt" "$base.err"
fi
if ! diff -u "$base.out" "$work/stdout.txt" > "$work/diff.txt"; then
  echo "--- $name: standard output differs"; cat "$work/diff.txt"; fail=1
fi
if [ -f "$base.err" ] && ! diff -u "$base.err" "$work/stderr.txt" > "$work/diff.txt"; then
  echo "--- $name: standard error differs"; cat "$work/diff.txt"; fail=1
fi
if [ "$status" != "$want_status" ]; then
  echo "--- $name: exit status $status, expected $want_status"; fail=1
  [ -s "$work/stderr.txt" ] && { echo "standard error:"; cat "$work/stderr.txt"; }
fi
if [ -d "$base.files" ]; then
  for expected in "$base.files"/*; do
    got="$work/$(basename "$expected")"
    if [ ! -f "$got" ]; then echo "--- $name: file $(basename "$expected") not written"; fail=1; continue; fi
    normalize "$got"
    [ -n "${ORVANDA_SESSION_UPDATE:-}" ] && cp "$got" "$expected"
    if ! diff -u "$expected" "$got" > "$work/diff.txt"; then
      echo "--- $name: file $(basename "$expected") differs"; cat "$work/diff.txt"; fail=1
    fi
  done
fi
exit $fail
