#!/bin/bash
# Contour benchmark: whole-process times (median of five) of CONTOUR of a 500 x 500 matrix
# (z = sin x . cos y on [0, 4 pi]^2, ten levels) written as EPS by orvanda, beside the same
# contour plot made by gnuplot and by matplotlib when they are installed; then CONTOUR of
# 20,000 scattered points beside matplotlib's tricontour, 50,000 points on a scanned lattice
# beside it, and once at 200,000 points (time and peak memory); then DENSITY\POINTS and
# DENSITY\DIFFUSION of the 500 x 500 matrix beside a plain loop writing as many dots; last,
# CONTOUR of 4000 x 4000 and 8000 x 8000 matrices beside matplotlib, with the growth between
# the two sizes (large_grids.py, which says how its figures are made; gnuplot is left out
# there: its contour of the same function at 2000 x 2000 isosamples took 118 s and 1.6 GB
# here, 4 times the 1000 x 1000 one). The last run of that part is kept in results.txt.
# Usage: bench/contour_bench/run.sh BUILD_DIR   (BUILD_DIR holds the orvanda program)
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-build/dev}" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
bash "$here/../setup.sh"

cat > "$work/c.in" <<'IN'
x = [0:499]*4*PI/499
M = COS(x) >< SIN(x)
CONTOUR M -10
HARDCOPY S c.eps
EXIT
IN
cat > "$work/plot.gp" <<'IN'
set terminal postscript eps
set output "g.eps"
set contour base
set cntrparam levels 10
unset surface
set view map
set samples 500
set isosamples 500
splot [0:4*pi] [0:4*pi] sin(x)*cos(y) notitle
IN
cat > "$work/plot.py" <<'IN'
import matplotlib
matplotlib.use("Agg")
import matplotlib.pyplot as plt
import numpy as np
x = np.linspace(0.0, 4.0 * np.pi, 500)
z = np.outer(np.cos(x), np.sin(x))
plt.contour(x, x, z, 10)
plt.savefig("m.eps")
IN

# Median of five wall-clock times of a command, in seconds.
median() {
    local times=() s e
    for _ in 1 2 3 4 5; do
        s=$(date +%s%N)
        "$@" >/dev/null 2>&1 || true
        e=$(date +%s%N)
        times+=("$(( e - s ))")
    done
    printf '%s\n' "${times[@]}" | sort -n | sed -n 3p | awk '{ printf "%.3f", $1 / 1e9 }'
}

cd "$work"
export HOME=$work KELVOR_TERMINAL_TYPE=NONGRAPHICS ORVANDA_DIR=$work
orv() { "$build/orvanda" < c.in; }
echo "orvanda CONTOUR EPS:    $(median orv) s  ($(wc -c < c.eps) bytes)"
if command -v gnuplot >/dev/null 2>&1; then
    echo "gnuplot contour EPS:    $(median gnuplot plot.gp) s"
else
    echo "gnuplot: not installed"
fi
py=python3
[ -x /usr/bin/python3 ] && py=/usr/bin/python3  # the Debian interpreter that has the Debian matplotlib
if "$py" -c "import matplotlib" >/dev/null 2>&1; then
    echo "matplotlib contour EPS: $(median "$py" plot.py) s"
else
    echo "matplotlib: not installed"
fi

# DENSITY: a 1000 x 1000 matrix (one outer product) as colour bands on the PNG page beside
# matplotlib's imshow written as PNG, both timed in the same rounds (median of five).
cat > "$work/d.in" <<'IN'
DEVICE PNG
x = [0:999]*4*PI/999
M = COS(x) >< SIN(x)
DENSITY M
HARDCOPY S d.png
EXIT
IN
cat > "$work/dens.py" <<'IN'
import matplotlib
matplotlib.use("Agg")
import matplotlib.pyplot as plt
import numpy as np
x = np.linspace(0.0, 4.0 * np.pi, 1000)
z = np.outer(np.cos(x), np.sin(x))
plt.imshow(z, origin="lower", extent=(0.0, 4.0 * np.pi, 0.0, 4.0 * np.pi), cmap="jet")
plt.savefig("d2.png")
IN
orv_density() { "$build/orvanda" < d.in; }
mpl_density() { "$py" dens.py; }
elapsed() {
    local s e
    s=$(date +%s%N)
    "$@" >/dev/null 2>&1 || true
    e=$(date +%s%N)
    echo $(( e - s ))
}
if "$py" -c "import matplotlib" >/dev/null 2>&1; then
    o_times=() m_times=()
    for _ in 1 2 3 4 5; do
        o_times+=("$(elapsed orv_density)")
        m_times+=("$(elapsed mpl_density)")
    done
    mid() { printf '%s\n' "$@" | sort -n | sed -n 3p; }
    o=$(mid "${o_times[@]}")
    m=$(mid "${m_times[@]}")
    awk -v o="$o" -v m="$m" 'BEGIN { printf "orvanda DENSITY PNG:    %.3f s\nmatplotlib imshow PNG:  %.3f s\nratio orvanda/matplotlib: %.2f\n", o / 1e9, m / 1e9, o / m }'
else
    echo "orvanda DENSITY PNG:    $(median orv_density) s  (matplotlib: not installed)"
fi

# Scattered points: 20,000 samples of z = sin x . cos y at pseudo-random places on
# [0, 4 pi]^2, ten levels, EPS; beside matplotlib's tricontour of the same points.
cat > s.in <<'IN'
k = [1:20000]
x = 2*PI*(1+SIN(k*12.9898))
y = 2*PI*(1+SIN(k*78.233))
z = SIN(x)*COS(y)
CONTOUR x y z -10
HARDCOPY S s.eps
EXIT
IN
cat > tri.py <<'IN'
import matplotlib
matplotlib.use("Agg")
import matplotlib.pyplot as plt
import numpy as np
k = np.arange(1, 20001)
x = 2.0 * np.pi * (1.0 + np.sin(k * 12.9898))
y = 2.0 * np.pi * (1.0 + np.sin(k * 78.233))
plt.tricontour(x, y, np.sin(x) * np.cos(y), 10)
plt.savefig("t.eps")
IN
orvs() { "$build/orvanda" < s.in; }
echo "orvanda CONTOUR scattered EPS:    $(median orvs) s  ($(wc -c < s.eps) bytes)"
if "$py" -c "import matplotlib" >/dev/null 2>&1; then
    echo "matplotlib tricontour EPS:        $(median "$py" tri.py) s"
else
    echo "matplotlib: not installed"
fi

# Points as a scan gives them: 50,000 points on a lattice of rows 223 wide, numbered row by
# row, with a jitter of a thousandth across the rows, z = y except on the first column; five
# levels, EPS; beside matplotlib's tricontour of the same points (median of five each).
cat > lat.in <<'IN'
k = [1:50000]
sx = MOD(k,223)
sy = INT(k/223)+0.001*SIN(k*75.2111)
sz = (sx>0)*sy
CONTOUR sx sy sz 5
HARDCOPY S lat.eps
EXIT
IN
cat > trilat.py <<'IN'
import matplotlib
matplotlib.use("Agg")
import matplotlib.pyplot as plt
import numpy as np
k = np.arange(1, 50001)
x = (k % 223).astype(float)
y = np.floor(k / 223) + 0.001 * np.sin(k * 75.2111)
plt.tricontour(x, y, (x > 0) * y, 5)
plt.savefig("tl.eps")
IN
orvl() { "$build/orvanda" < lat.in; }
echo "orvanda CONTOUR scanned lattice, 50,000 points: $(median orvl) s  ($(wc -c < lat.eps) bytes)"
if "$py" -c "import matplotlib" >/dev/null 2>&1; then
    echo "matplotlib tricontour, the same lattice:       $(median "$py" trilat.py) s"
fi

# The same at 200,000 points, once each: wall time and peak resident memory of the whole
# process, orvanda beside matplotlib's tricontour.
sed 's/20000/200000/; s/s\.eps/s200.eps/' s.in > s200.in
sed 's/20001/200001/; s/t\.eps/t200.eps/' tri.py > tri200.py
measure() {  # wall seconds and peak MiB of one run of a command reading stdin from $1
    "$py" - "$@" <<'PY'
import os, subprocess, sys, time
src, argv = sys.argv[1], sys.argv[2:]
with open(src) as inp:
    t = time.perf_counter()
    p = subprocess.Popen(argv, stdin=inp, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    _, _, use = os.wait4(p.pid, 0)
print(f"{time.perf_counter() - t:.2f} s, peak {use.ru_maxrss / 1024:.0f} MiB")
PY
}
echo "orvanda CONTOUR scattered, 200,000 points: $(measure s200.in "$build/orvanda")  ($(wc -c < s200.eps) bytes)"
if "$py" -c "import matplotlib" >/dev/null 2>&1; then
    echo "matplotlib tricontour, 200,000 points:     $(measure /dev/null "$py" tri200.py)"
fi

# DENSITY in black and white: a 500 x 500 matrix as dot patterns (POINTS) and by error
# diffusion (DIFFUSION) at the default POSTRES, EPS, each beside a plain program that makes
# the same matrix and writes the same number of dot records (target: at most 2 times it).
# Both sides are also run making the matrix alone (orvanda: the matrix and EXIT; the plain
# program: COUNT 0), which is taken off for the ratio of the work alone. Medians of seven
# rounds, the four runs of a round one after the other.
c++ -O2 -std=c++20 -o "$work/dots_baseline" "$here/dots_baseline.cpp"
cat > "$work/m.in" <<'IN'
x = [0:499]*4*PI/499
M = COS(x) >< SIN(x)
EXIT
IN
orv_matrix() { "$build/orvanda" < m.in; }
for style in POINTS DIFFUSION; do
    cat > "$work/bw.in" <<IN
x = [0:499]*4*PI/499
M = COS(x) >< SIN(x)
DENSITY\\$style M
HARDCOPY S bw.eps
EXIT
IN
    orv_bw() { "$build/orvanda" < bw.in; }
    orv_bw >/dev/null 2>&1 || true
    n=$(grep -c ' d$' bw.eps)
    o=() om=() b=() bm=()
    for _ in 1 2 3 4 5 6 7; do
        o+=("$(elapsed orv_bw)")
        om+=("$(elapsed orv_matrix)")
        b+=("$(elapsed ./dots_baseline "$n" base.eps)")
        bm+=("$(elapsed ./dots_baseline 0 base0.eps)")
    done
    mid7() { printf '%s\n' "$@" | sort -n | sed -n 4p; }
    awk -v style="$style" -v n="$n" -v size="$(wc -c < bw.eps)" -v bsize="$(wc -c < base.eps)" \
        -v o="$(mid7 "${o[@]}")" -v om="$(mid7 "${om[@]}")" -v b="$(mid7 "${b[@]}")" -v bm="$(mid7 "${bm[@]}")" 'BEGIN {
        printf "orvanda DENSITY\\%s EPS: %.3f s, matrix alone %.3f s  (%d dots, %d bytes)\n", style, o / 1e9, om / 1e9, n, size
        printf "plain program:             %.3f s, matrix alone %.3f s  (%d bytes)\n", b / 1e9, bm / 1e9, bsize
        printf "ratio whole process:       %.2f (target <= 2)\n", o / b
        printf "ratio of the work alone:   %.2f\n", (o - om) / (b - bm)
    }'
done

# Big matrices: CONTOUR at 4000^2 and 8000^2 beside matplotlib's contour, five paired rounds.
if "$py" -c "import matplotlib" >/dev/null 2>&1; then
    "$py" "$here/large_grids.py" --orvanda "$build/orvanda"
else
    "$py" "$here/large_grids.py" --orvanda "$build/orvanda" --no-matplotlib
fi
