#!/usr/bin/env bash
# Runs one session test: feeds NAME.in to orvanda on standard input inside a fresh
# working directory and compares what comes out with the expected files beside it.
# Standard input is a regular file; a session marked '#! pipe-too' (or every session, with
# ORVANDA_SESSION_PIPE=all) is then run again in a fresh directory with its input through a
# pipe, and must give the same output. A session marked '#! plain-too' (or every session, with
# ORVANDA_SESSION_PLAIN=all) is run again with ORVANDA_PLAIN=1 (every fast path off) and must
# give the same output and files.
# See README.md in this folder for the conventions.
set -uo pipefail
bin=$(realpath "$1")
input=$2
base=${input%.in}
name=$(basename "$base")

work=$(mktemp -d "${TMPDIR:-/tmp}/orvanda-session.XXXXXX")
trap 'rm -rf "$work"' EXIT

keep_banner=0
pipe_too=0
plain_too=0
[ "${ORVANDA_SESSION_PLAIN:-}" = all ] && plain_too=1
[ "${ORVANDA_SESSION_PIPE:-}" = all ] && pipe_too=1
# The shared folder beside the checkout (reference files written by other programs).
shared=${ORVANDA_SHARED_DIR:-$(dirname "$(realpath "$0")")/../../../shared}
shared_files=()
want_status=0
limit=()
filters=()
envs=(HOME="$work/home" USER=tester LOGNAME=tester KELVOR_TERMINAL_TYPE=NONGRAPHICS
      ORVANDA_DIR="$work/orvanda_dir" TERM=dumb LANG=C LC_ALL=C TZ=UTC PATH="$PATH")
[ -n "${ASAN_OPTIONS:-}" ] && envs+=(ASAN_OPTIONS="$ASAN_OPTIONS")
[ -n "${UBSAN_OPTIONS:-}" ] && envs+=(UBSAN_OPTIONS="$UBSAN_OPTIONS")
while IFS= read -r line; do
  case "$line" in
    '#! keep-banner') keep_banner=1 ;;
    '#! pipe-too') pipe_too=1 ;;
    '#! plain-too') plain_too=1 ;;
    '#! status '*) want_status=${line#'#! status '} ;;
    '#! fsize '*) limit=(prlimit --fsize="${line#'#! fsize '}") ;;
    '#! env '*) value=${line#'#! env '}; envs+=("${value//@BINDIR@/$(dirname "$bin")}") ;;
    '#! filter '*) filters+=(-e "${line#'#! filter '}") ;;
    '#! shared '*)
      wanted=${line#'#! shared '}
      if [ ! -f "$shared/$wanted" ]; then echo "skipped: no shared file $wanted"; exit 77; fi
      shared_files+=("$wanted") ;;
  esac
done < "$input"

# A fresh working directory: the fixture, the shared files and the input.
prepare() {
  find "$work" -mindepth 1 -delete
  mkdir -p "$work/home" "$work/orvanda_dir"
  [ -d "$base.fix" ] && cp -a "$base.fix/." "$work/"
  local wanted
  for wanted in ${shared_files[@]+"${shared_files[@]}"}; do
    cp "$shared/$wanted" "$work/" && chmod u+w "$work/$(basename "$wanted")"
  done
  grep -v '^#! ' "$input" > "$work/stdin.txt"
}

# Runs the program on the input, as a regular file ("file") or through a pipe ("pipe").
# The time limit only guards against a hang: the longest session has taken 40 s on a busy
# machine without the sanitizers, and they make it some times slower.
run() {
  local program=(env -i "${envs[@]}" ${limit[@]+"${limit[@]}"} timeout 900 "$bin")
  if [ "$1" = file ]; then
    (cd "$work" && output "${program[@]}" < stdin.txt)
  else
    (cd "$work" && cat stdin.txt | output "${program[@]}"
     exit "${PIPESTATUS[1]}")
  fi
}

# Runs the command with its output into stdout.txt and stderr.txt. Under a file-size limit the
# output goes through pipes, which the limit does not reach, and the status through a file.
output() {
  if [ ${#limit[@]} -eq 0 ]; then
    "$@" > stdout.txt 2> stderr.txt
    return
  fi
  { { "$@" 2>&3 3>&-; echo $? > "$work/.status"; } | cat > stdout.txt; } 3>&1 | cat > stderr.txt
  local status
  status=$(cat "$work/.status")
  rm -f "$work/.status"
  return "$status"
}

normalize() {  # apply the test's filters to a file, in place
  [ ${#filters[@]} -gt 0 ] && sed -i "${filters[@]}" "$1"
  return 0
}
strip_banner() {  # drop the leading lines that begin with an asterisk (the banner frame)
  awk 'skipping && /^ ?\*/ {next} {skipping=0; print}' skipping=1 "$1" > "$1.tmp" && mv "$1.tmp" "$1"
}

# Compares one run with the expected files; $1 names the run in the report, $2 is its
# exit status, $3 is 1 when the expected files may be rewritten from it.
compare() {
  local label=$1 status=$2 update=$3 differs=0
  normalize "$work/stdout.txt"; normalize "$work/stderr.txt"
  [ $keep_banner = 1 ] || strip_banner "$work/stdout.txt"
  if [ "$update" = 1 ]; then  # rewrite the expected output from this run
    cp "$work/stdout.txt" "$base.out"
    [ -f "$base.err" ] && cp "$work/stderr.txt" "$base.err"
  fi
  if ! diff -u "$base.out" "$work/stdout.txt" > "$work/diff.txt"; then
    echo "--- $label: standard output differs"; cat "$work/diff.txt"; differs=1
  fi
  if [ -f "$base.err" ] && ! diff -u "$base.err" "$work/stderr.txt" > "$work/diff.txt"; then
    echo "--- $label: standard error differs"; cat "$work/diff.txt"; differs=1
  fi
  if [ "$status" != "$want_status" ]; then
    echo "--- $label: exit status $status, expected $want_status"; differs=1
    [ -s "$work/stderr.txt" ] && { echo "standard error:"; cat "$work/stderr.txt"; }
  fi
  if [ -d "$base.files" ]; then
    local expected got
    for expected in "$base.files"/*; do
      got="$work/$(basename "$expected")"
      if [ ! -f "$got" ]; then echo "--- $label: file $(basename "$expected") not written"; differs=1; continue; fi
      normalize "$got"
      [ "$update" = 1 ] && cp "$got" "$expected"
      if ! diff -u "$expected" "$got" > "$work/diff.txt"; then
        echo "--- $label: file $(basename "$expected") differs"; cat "$work/diff.txt"; differs=1
      fi
    done
  fi
  return $differs
}

fail=0
update=0
[ -n "${ORVANDA_SESSION_UPDATE:-}" ] && update=1
prepare
run file
compare "$name" $? $update || fail=1
if [ $pipe_too = 1 ]; then  # the same session with its input through a pipe
  prepare
  run pipe
  compare "$name (input through a pipe)" $? 0 || fail=1
fi
if [ $plain_too = 1 ]; then  # the same session on the plain path
  prepare
  envs+=(ORVANDA_PLAIN=1)
  run file
  compare "$name (plain path)" $? 0 || fail=1
fi
exit $fail
