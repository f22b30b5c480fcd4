#!/usr/bin/env bash
# One command for the whole-process benchmark against the peers: installs them when missing,
# builds the program (build/bench, optimised), and runs bench/peers.py with any options given
# (--runs N, --cases a,b,c, --orvanda PATH).
set -euo pipefail
cd "$(dirname "$0")/.."
bash bench/setup.sh
dir=build/bench
[ -f "$dir/build.ninja" ] || cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build "$dir" --target orvanda --parallel "${BENCH_JOBS:-2}"
exec /usr/bin/python3 bench/peers.py --orvanda "$dir/orvanda" "$@"
