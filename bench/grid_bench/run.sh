#!/bin/bash
# GRID benchmark: whole-process times (median over the rounds) of GRID of 100,000 random
# points onto its default 1581 x 1581 grid, beside scipy's cubic (Clough-Tocher) griddata of
# the same points onto the same grid. Every round runs each contender once, in turn, so all
# see the same machine load. The triangulation and the grid evaluation are timed apart by
# differences: VOLUME\NOMATRIX (read, sort, triangulate) less a run that only reads gives
# the sort and triangulation; GRID less GRID\SIZE 1 (one node) gives the evaluation of the
# grid; likewise scipy's Delaunay alone less the loading.
# Usage: bench/grid_bench/run.sh BUILD_DIR [ROUNDS]   (BUILD_DIR holds the orvanda program)
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-build/dev}" && pwd)
rounds=${2:-5}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
bash "$here/../setup.sh"
py=python3
[ -x /usr/bin/python3 ] && py=/usr/bin/python3  # the Debian interpreter that has numpy and scipy

cd "$work"
"$py" - <<'PY'
import numpy as np
rng = np.random.default_rng(53)
p = rng.random((100000, 3))
p[:, 2] = np.exp(-p[:, 0] ** 2 - p[:, 1] ** 2) + np.sin(5 * p[:, 0]) * p[:, 1]
np.savetxt("pts.dat", p, fmt="%.17g")
PY
for case in read volume one grid; do
    {
        echo "READ pts.dat X Y Z"
        case $case in
            volume) echo "VOLUME\\NOMATRIX X Y Z V" ;;
            one) echo "GRID\\SIZE 1 X Y Z M" ;;
            grid) echo "GRID X Y Z M" ;;
        esac
        echo "EXIT"
    } > "orv_$case.in"
done
cat > peer.py <<'PY'
import sys
import numpy as np
from scipy.interpolate import griddata
from scipy.spatial import Delaunay
d = np.loadtxt("pts.dat")
x, y, z = d[:, 0], d[:, 1], d[:, 2]
if sys.argv[1] == "delaunay":
    Delaunay(np.column_stack([x, y]))
elif sys.argv[1] == "griddata":
    n = int(5 * np.sqrt(len(x)))
    gx, gy = np.meshgrid(np.linspace(x.min(), x.max(), n), np.linspace(y.min(), y.max(), n))
    m = griddata((x, y), z, (gx, gy), method="cubic")
PY

export HOME=$work KELVOR_TERMINAL_TYPE=NONGRAPHICS ORVANDA_DIR=$work
contenders=(orv_read orv_volume orv_one orv_grid py_load py_delaunay py_griddata)
run() {
    case $1 in
        orv_*) "$build/orvanda" < "$1.in" ;;
        py_*) "$py" peer.py "${1#py_}" ;;
    esac
}
for c in "${contenders[@]}"; do : > "$c.times"; done
for _ in $(seq "$rounds"); do
    for c in "${contenders[@]}"; do
        s=$(date +%s%N)
        run "$c" >/dev/null 2>&1 || true
        e=$(date +%s%N)
        echo $(( e - s )) >> "$c.times"
    done
done
median() { sort -n "$1.times" | awk '{ t[NR] = $1 } END { printf "%.3f", t[int((NR + 1) / 2)] / 1e9 }'; }
declare -A m
for c in "${contenders[@]}"; do m[$c]=$(median "$c"); done
diff() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", a - b }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
echo "medians of $rounds rounds, seconds"
echo "orvanda READ only:                 ${m[orv_read]}"
echo "orvanda VOLUME\\NOMATRIX:           ${m[orv_volume]}  (sort and triangulation: $(diff "${m[orv_volume]}" "${m[orv_read]}"))"
echo "orvanda GRID\\SIZE 1:               ${m[orv_one]}"
echo "orvanda GRID (1581 x 1581):        ${m[orv_grid]}  (grid evaluation: $(diff "${m[orv_grid]}" "${m[orv_one]}"))"
echo "scipy load only:                   ${m[py_load]}"
echo "scipy Delaunay:                    ${m[py_delaunay]}  (triangulation: $(diff "${m[py_delaunay]}" "${m[py_load]}"))"
echo "scipy griddata cubic:              ${m[py_griddata]}"
echo "whole GRID / griddata:             $(ratio "${m[orv_grid]}" "${m[py_griddata]}")  (target <= 1)"
echo "work alone (less the loading):     $(ratio "$(diff "${m[orv_grid]}" "${m[orv_read]}")" "$(diff "${m[py_griddata]}" "${m[py_load]}")")"
