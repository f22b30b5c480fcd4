#!/usr/bin/env bash
# A script of 10,000 command lines (an assignment and a display by turns), run by EXECUTE
# in a whole process, with the journal and a stack file open: the cost of writing both as
# the session goes. Paired rounds: each round runs every program given once, in turn, so
# that all see the same machine load; the report gives each program's median and fastest
# wall time and CPU time (user + system; steadier on a busy machine) and the load average.
#   bench/journal/run.sh [--runs N] PROGRAM [PROGRAM...]
set -euo pipefail
runs=7
if [ "${1:-}" = --runs ]; then runs=$2; shift 2; fi
[ $# -ge 1 ] || { echo "usage: $0 [--runs N] PROGRAM [PROGRAM...]" >&2; exit 2; }
programs=()
for p in "$@"; do programs+=("$(realpath "$p")"); done
work=$(mktemp -d "${TMPDIR:-/tmp}/orvanda-journal-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
for ((i = 1; i <= 5000; ++i)); do printf 'A = A+%d\n= A\n' "$i"; done > "$work/lines.ocm"
printf 'A = 0\nSTACK s.ocm\nEXECUTE lines.ocm\n= A\nEXIT\n' > "$work/session.in"

declare -A walls cpus
TIMEFORMAT='%R %U %S'
for ((r = 0; r <= runs; ++r)); do  # round 0 warms up
  for p in "${programs[@]}"; do
    rm -f "$work"/orvanda.journal* "$work/s.ocm"
    t=$( { time (cd "$work" && env -i HOME="$work" USER=tester KELVOR_TERMINAL_TYPE=NONGRAPHICS PATH="$PATH" \
      "$p" < session.in > out.txt 2>&1); } 2>&1 ) || true
    tail -3 "$work/out.txt" | grep -q "12502500" || { echo "wrong result from $p" >&2; exit 1; }
    read -r wall user sys <<< "$t"
    if [ "$r" -gt 0 ]; then
      walls[$p]+="$wall "
      cpus[$p]+="$(echo "$user + $sys" | bc) "
    fi
  done
done
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
median() { tr ' ' '\n' | grep . | sort -n | awk '{t[NR]=$1} END {printf "median %.3f s, fastest %.3f s", t[int((NR+1)/2)], t[1]}'; }
for p in "${programs[@]}"; do
  echo "$p: wall $(echo "${walls[$p]}" | median); CPU $(echo "${cpus[$p]}" | median) ($runs runs)"
done
