#!/bin/bash
# Spline benchmark: INTERP, DERIV and INTEGRAL with their default spline under tension on
# N = 1e4, 1e5 and 1e6 points, whole processes, beside scipy's CubicSpline (its values,
# derivative() and antiderivative()) and a plain C++ natural cubic spline (floor.cpp).
# See spline.py for the report.
# Usage: bench/spline_bench/run.sh BUILD_DIR [ROUNDS] [SIZES]   (BUILD_DIR holds the orvanda program)
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-build/dev}" && pwd)
rounds=${2:-5}
sizes=${3:-10000,100000,1000000}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
bash "$here/../setup.sh"
py=python3
[ -x /usr/bin/python3 ] && py=/usr/bin/python3  # the Debian interpreter that has numpy and scipy
g++ -O2 -o "$work/floor" "$here/floor.cpp"
"$py" "$here/spline.py" --orvanda "$build/orvanda" --floor "$work/floor" --python "$py" --work "$work" \
    --rounds "$rounds" --sizes "$sizes"
