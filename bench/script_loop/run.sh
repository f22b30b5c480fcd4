#!/usr/bin/env bash
# A script's DO loop of scalar statements beside python3's for loop and a plain C++ floor:
# whole processes in paired rounds at 1e6 and 1e7 passes, bodies of 1, 2, 4 and 8 statements,
# and the peak memory of the empty loop. Builds an optimised program in build/bench unless
# --orvanda names one; --baseline PATH adds another build to the same rounds.
#   bench/script_loop/run.sh [--runs N] [--passes 1000000,10000000] [--bodies 1,2,4,8] [--no-plain]
exec bash "$(dirname "$0")/../python_bench.sh" bench/script_loop/loop_bench.py "$@"
