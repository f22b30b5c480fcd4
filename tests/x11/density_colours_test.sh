#!/usr/bin/env bash
# DENSITY in the window draws on the window's own pixel grid: along a ramp 0..8 the
# pixels read back run through the eight bands in order, the lowest band the background,
# each band a colour of its own and about one eighth of the width.
. "$(dirname "$0")/x11_support.sh"
page=$(dirname "$bin")/png_page
start_xvfb
start_app "$bin"
wait_count 'ORVANDA:' 1
wait_window "Graphics Window"
n=1
run() { send "$1"; n=$((n + 1)); wait_count 'ORVANDA:' "$n"; }
run 'x = [0:8]'
run 'y = [0;1]'
run 'm = [1;1] >< x'
run 'SCALES 0 8 0 1'
run 'DENSITY x y m'
"$xprobe" png "Graphics Window" "$work/density.png" || fail "the window could not be read"
screenshot density
read -r _ _ width height < <(geometry "Graphics Window")
row=$((height / 2))
args=()
for ((x = 0; x < width; x++)); do args+=("$x" "$row"); done
"$page" "$work/density.png" pixels "${args[@]}" | tr ' ' '\n' > "$work/row.txt"
# The runs of one colour along the row, wider than a few pixels (axis lines are thin)
runs=$(uniq -c "$work/row.txt" | awk '$1 > 5 {print $2}' | tr '\n' ' ')
widths=$(uniq -c "$work/row.txt" | awk '$1 > 5 {print $1}' | tr '\n' ' ')
read -r -a colours <<< "$runs"
read -r -a sizes <<< "$widths"
# the background left of the axis box, then bands 1 (the background) to 8
[ "${#colours[@]}" -ge 9 ] || fail "too few colour runs along the ramp: $runs"
back=${colours[0]}
[ "${colours[1]}" = "$back" ] || fail "the lowest band is not the background: $runs"
distinct=$(printf '%s\n' "${colours[@]:2:7}" | sort -u | wc -l)
[ "$distinct" = 7 ] || fail "bands 2 to 8 are not seven colours of their own: $runs"
for c in "${colours[@]:2:7}"; do [ "$c" != "$back" ] || fail "a band drawn in the background colour: $runs"; done
first=${sizes[1]}
for s in "${sizes[@]:2:7}"; do
  [ $((s - first)) -le 2 ] && [ $((first - s)) -le 2 ] || fail "bands of unequal width: $widths"
done
send 'EXIT'
stop_app
[ "$app_status" = 0 ] || fail "exit status $app_status"
echo "DENSITY colour bands in the window under Xvfb: passed"
