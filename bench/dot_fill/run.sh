#!/bin/bash
# Dot-fill benchmark: whole-process time of a 10 cm square filled with FILL 11 (a dot on
# every pixel) at POSTRES 300 and written as EPS (about 1.4 million dot records) by
# orvanda, beside a plain program writing the same dot records.
# Usage: bench/dot_fill/run.sh BUILD_DIR   (BUILD_DIR holds the orvanda program)
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-build/dev}" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
c++ -O2 -std=c++20 -o "$work/baseline" "$here/baseline.cpp"

cat > "$work/fill.in" <<'IN'
DISABLE CONFIRM
SET POSTRES 300
SET FILL 11
FIGURE\WORLD BOX 2 2 12 12
HARDCOPY S d.eps
EXIT
IN

# Best of seven wall-clock times of a command, in seconds.
best() {
    local b=999 s e
    for _ in 1 2 3 4 5 6 7; do
        s=$(date +%s%N)
        "$@" >/dev/null 2>&1 || true
        e=$(date +%s%N)
        b=$(awk -v t="$(( e - s ))" -v b="$b" 'BEGIN { t /= 1e9; print (t < b ? t : b) }')
    done
    printf '%.3f' "$b"
}

cd "$work"
export HOME=$work KELVOR_TERMINAL_TYPE=NONGRAPHICS ORVANDA_DIR=$work
orv() { "$build/orvanda" < fill.in; }
t_orv=$(best orv)
t_base=$(best ./baseline base.eps)
echo "orvanda:  $t_orv s  ($(grep -c ' d$' d.eps) dots, $(wc -c < d.eps) bytes)"
echo "baseline: $t_base s  ($(grep -c ' d$' base.eps) dots, $(wc -c < base.eps) bytes)"
awk -v a="$t_orv" -v b="$t_base" 'BEGIN { printf "ratio:    %.2f (target <= 2)\n", a / b }'
