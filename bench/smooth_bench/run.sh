#!/usr/bin/env bash
# SMOOTH at 1e5, 1e6 and 1e7 points beside a moving average and one plain step of the fit in
# C++, scipy's make_smoothing_spline (at the same parameter) and UnivariateSpline (at the same
# residual bound): whole processes in paired rounds, CPU and peak memory beyond the data, and
# the parameter's updates at each size. See smooth.py for how each figure is made; the last
# run is kept in results.txt. Builds an optimised program in build/bench unless --orvanda
# names one; --baseline PATH adds another build to the same rounds.
#   bench/smooth_bench/run.sh [--runs N] [--sizes 100000,1000000,10000000]
exec bash "$(dirname "$0")/../python_bench.sh" bench/smooth_bench/smooth.py "$@"
