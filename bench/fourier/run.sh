#!/usr/bin/env bash
# FFT at 2^16 to 2^22 beside numpy.fft.fft, numpy.fft.rfft and a plain C++ radix-2 floor:
# whole processes in paired rounds, CPU and peak memory beyond making the data. Builds an
# optimised program in build/bench unless --orvanda names one; --baseline PATH adds another
# build to the same rounds.
#   bench/fourier/run.sh [--runs N] [--cases fft,ifft,convol] [--sizes 16,18,20,22]
exec bash "$(dirname "$0")/../python_bench.sh" bench/fourier/fourier.py "$@"
