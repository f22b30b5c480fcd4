#!/usr/bin/env bash
# What the Python-driven benchmarks' run.sh share: the peers' set-up, then the Python script
# named first, given an optimised program built in build/bench unless --orvanda names one.
#   bench/python_bench.sh SCRIPT [options of the script...]
set -euo pipefail
cd "$(dirname "$0")/.."
script=$1; shift
bash bench/setup.sh
dir=build/bench
if [[ " $* " != *" --orvanda "* ]]; then
  [ -f "$dir/build.ninja" ] || cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release
  cmake --build "$dir" --target orvanda --parallel "${BENCH_JOBS:-2}"
  set -- --orvanda "$dir/orvanda" "$@"
fi
exec /usr/bin/python3 "$script" "$@"
