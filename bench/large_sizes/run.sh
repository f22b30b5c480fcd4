#!/usr/bin/env bash
# RAN and GENERATE\RANDOM beside a C loop over rand(), STATISTICS' median beside numpy.median
# (on uniform and on structured values) and SORT beside np.sort, at 1e7 and 1e8 values: whole
# processes in paired rounds, CPU time and peak memory. Builds an optimised program in
# build/bench unless --orvanda names one; --baseline PATH adds another build to the same rounds.
#   bench/large_sizes/run.sh [--runs N] [--cases ran,generate,median,sort,median-structured] [--sizes 1e7,1e8]
exec bash "$(dirname "$0")/../python_bench.sh" bench/large_sizes/large_sizes.py "$@"
