#!/usr/bin/env bash
# A colour density map that reaches the axes leaves the frame's left line whole in the
# window: the column of that line, found on the frame drawn alone, is one colour all along
# under the map too.
. "$(dirname "$0")/x11_support.sh"
page=$(dirname "$bin")/png_page
start_xvfb
start_app "$bin"
wait_count 'ORVANDA:' 1
wait_window "Graphics Window"
n=1
run() { send "$1"; n=$((n + 1)); wait_count 'ORVANDA:' "$n"; }
run 'x = [0:99]/9.9'
run 'm = SIN(x) >< COS(x)'
run 'SCALES 0 10 0 10'
run 'GRAPH\AXESONLY x x'
"$xprobe" png "Graphics Window" "$work/frame.png" || fail "the window could not be read"
run 'CLEAR'
run 'DENSITY x x m'
"$xprobe" png "Graphics Window" "$work/density.png" || fail "the window could not be read"
screenshot density_frame
read -r _ _ width height < <(geometry "Graphics Window")
# The frame's left line: of the columns lit over most of the middle half of the height on
# the frame drawn alone, the second from the left (the first is the page outline); png_page
# counts columns from 1
lines=$("$page" "$work/frame.png" columns $((height / 4)) $((3 * height / 4)) $((height / 2 - 4)))
left=$(($(echo "$lines" | sed -n 2p) - 1))
[ "$left" -gt 0 ] || fail "no frame line found: $lines"
line=$("$page" "$work/frame.png" pixels "$left" $((height / 2)))
# Under the map the same column, over the middle half of the height, is all in the line's colour
args=()
for ((y = height / 4; y < 3 * height / 4; y++)); do args+=("$left" "$y"); done
colours=$("$page" "$work/density.png" pixels "${args[@]}" | tr ' ' '\n' | sort -u | tr '\n' ' ')
[ "$colours" = "$line " ] || fail "left frame line under the map: $colours (line $line)"
send 'EXIT'
stop_app
[ "$app_status" = 0 ] || fail "exit status $app_status"
echo "DENSITY frame line in the window under Xvfb: passed"
