#!/usr/bin/env bash
# The element-wise peak search k=WHERE((x>ROLL(x,1))*(x>ROLL(x,-1))) on N values (1e7 and
# 1e8), whole processes beside scipy.signal.find_peaks and the same expression in numpy, with
# their CPU time and peak resident memory. See peak_search.py for the report. Builds an
# optimised program in build/bench unless --orvanda names one; --baseline PATH adds another
# build to the same rounds.
#   bench/peak_search/run.sh [--runs N] [--sizes 10000000,100000000]
exec bash "$(dirname "$0")/../python_bench.sh" bench/peak_search/peak_search.py "$@"
