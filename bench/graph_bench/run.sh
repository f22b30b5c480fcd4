#!/bin/bash
# Graph benchmark: whole-process times of a 1e6-point GRAPH written as EPS and as PNG by
# orvanda, and of LINE\GRAPH of the same points to EPS, beside a plain program doing the
# same file work and, when installed, gnuplot.
# Usage: bench/graph_bench/run.sh BUILD_DIR   (BUILD_DIR holds the orvanda program)
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-build/dev}" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
bash "$here/setup.sh"
c++ -O2 -std=c++20 -o "$work/baseline" "$here/baseline.cpp" -Wl,-Bstatic -lgd -lpng16 -lz -Wl,-Bdynamic -lm

cat > "$work/eps.in" <<'IN'
x = [1:1000000]
y = SIN(x/5000)
GRAPH x y
HARDCOPY S b.eps
EXIT
IN
{ echo "DEVICE PNG"; sed 's/b\.eps/b.png/' "$work/eps.in"; } > "$work/png.in"
# LINE\GRAPH draws the same points on axes a two-point GRAPH has set up.
sed 's|^GRAPH x y$|GRAPH [1;1000000] [-1;1]\nLINE\\GRAPH x y|; s/b\.eps/l.eps/' "$work/eps.in" > "$work/line.in"
cat > "$work/plot.gp" <<'IN'
set terminal postscript eps
set output "g.eps"
plot [1:1000000] sin(x/5000) with lines notitle
IN
cat > "$work/plot_png.gp" <<'IN'
set terminal png size 400,400
set output "g.png"
plot [1:1000000] sin(x/5000) with lines notitle
IN
sed -i 's/^plot /set samples 1000000\nplot /' "$work/plot.gp" "$work/plot_png.gp"

# Best of five wall-clock times of a command, in seconds.
best() {
    local b=999 s e
    for _ in 1 2 3 4 5; do
        s=$(date +%s%N)
        "$@" >/dev/null 2>&1 || true
        e=$(date +%s%N)
        b=$(awk -v t="$(( e - s ))" -v b="$b" 'BEGIN { t /= 1e9; print (t < b ? t : b) }')
    done
    printf '%.3f' "$b"
}

cd "$work"
export HOME=$work KELVOR_TERMINAL_TYPE=NONGRAPHICS ORVANDA_DIR=$work
orv() { "$build/orvanda" < "$1"; }
echo "orvanda EPS:   $(best orv eps.in) s  ($(wc -c < b.eps) bytes)"
echo "orvanda LINE\\GRAPH EPS: $(best orv line.in) s  ($(wc -c < l.eps) bytes)"
echo "baseline EPS:  $(best ./baseline eps base.eps) s  ($(wc -c < base.eps) bytes)"
echo "orvanda PNG:   $(best orv png.in) s  ($(wc -c < b.png) bytes)"
echo "baseline PNG:  $(best ./baseline png base.png) s"
if command -v gnuplot >/dev/null 2>&1; then
    echo "gnuplot EPS:   $(best gnuplot plot.gp) s"
    echo "gnuplot PNG:   $(best gnuplot plot_png.gp) s"
else
    echo "gnuplot: not installed"
fi
