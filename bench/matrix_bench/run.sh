#!/usr/bin/env bash
# GAUSSJ, DET, INVERSE and EIGEN of a dense n by n matrix (n = 500, 1000, 2000), whole
# processes beside numpy.linalg (solve, det, inv, eigh) on the Debian build of numpy with
# the LAPACK and BLAS installed here, one thread. Builds an optimised program in build/bench
# unless --orvanda names one; --baseline PATH adds another build to the same rounds.
#   bench/matrix_bench/run.sh [--runs N] [--sizes 500,1000,2000] [--functions GAUSSJ,DET]
#     [--matrices cosine,2I,neg2I,I+1,scrambled,dominant,random]
# The runs behind the figures in bench/README.md are kept in bench/matrix_bench/results/.
exec bash "$(dirname "$0")/../python_bench.sh" bench/matrix_bench/matrix_bench.py "$@"
