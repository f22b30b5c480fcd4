#!/usr/bin/env bash
# A share of the plain-path comparison, bounded in time: generated sessions run the fast way
# and the plain way (ORVANDA_PLAIN=1) and compared bit for bit, from seed 1 (the same sessions
# every run) and from the day's seed (new sessions every day). A difference fails the test and
# is printed with its seed and session number ("seed:k"), shrunk; to see it again:
#   python3 tools/plain_differential.py PROGRAM --seed SEED --first K --count 1
# ORVANDA_PLAIN_SECONDS sets the time of each half (default 25 s).
set -u
program=$1
tool=$(dirname "$(realpath "$0")")/../../tools/plain_differential.py
seconds=${ORVANDA_PLAIN_SECONDS:-25}
status=0
for seed in 1 $(( $(date -u +%s) / 86400 )); do
  python3 "$tool" "$program" --seed "$seed" --seconds "$seconds" --jobs 2 --batch 10 --shrink-seconds 20 || status=1
done
exit $status
