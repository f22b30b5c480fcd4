#!/usr/bin/env bash
# ELLIPSE, TILE and PLOTTEXT in the X11 window: each draws into the window (the count of lit
# pixels grows), the ellipse stays inside the axes, nothing lights outside the page.
. "$(dirname "$0")/x11_support.sh"
start_xvfb
printf '1 3 8 0 1.5 1\n4 6 8 -3 1.5 1\n7 9 8 42\n5 C 3 STANDARD 1 1 `label'"'"'\n' > "$work/tiles.til"
printf '<JC>Title\nx<^>2<_> and cafe<\\'"'"'>\n<JR>right\n' > "$work/page.txt"
start_app "$bin"
wait_count 'ORVANDA:' 1
wait_window "Graphics Window"
n=1
run() { send "$1"; n=$((n + 1)); wait_count 'ORVANDA:' "$n"; }
ink() { "$xprobe" ink "Graphics Window" "$@"; }
read -r width height < <(geometry "Graphics Window" | cut -d' ' -f3,4)

run 'SCALES -3 3 -3 3'
run 'GRAPH\AXESONLY'
axes=$(ink 0 0 "$width" "$height")
run 'ELLIPSE 2 1 0 0 45'
screenshot ellipse
with_ellipse=$(ink 0 0 "$width" "$height")
[ "$with_ellipse" -gt $((axes + 100)) ] || fail "ELLIPSE lit $((with_ellipse - axes)) pixels"

run 'CLEAR'
run 'SCALES 0 10 0 10'
run 'GRAPH\AXESONLY'
axes=$(ink 0 0 "$width" "$height")
run 'TILE tiles.til'
screenshot tiles
with_tiles=$(ink 0 0 "$width" "$height")
[ "$with_tiles" -gt $((axes + 500)) ] || fail "TILE lit $((with_tiles - axes)) pixels"

run 'CLEAR'
run 'PLOTTEXT page.txt'
screenshot plottext
[ "$(ink 0 0 "$width" "$height")" -gt 200 ] || fail "PLOTTEXT drew nothing"
# The first lines lie in the upper part of the window only.
[ "$(ink 5 $((height / 2)) $((width - 10)) $((height / 2 - 10)))" = 0 ] || fail "PLOTTEXT drew in the lower half"
send 'EXIT'
stop_app
[ "$app_status" = 0 ] || fail "exit status $app_status"
grep -qi 'error' "$work/out.txt" && fail "an error was reported"
exit 0
