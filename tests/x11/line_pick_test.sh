#!/usr/bin/env bash
# LINE and PICK in the X11 window: a line built with the keys U, T, D and Q leaves its one
# segment and neither the start marker nor the preview; PICK reads three marked points
# within a pixel of where the pointer was, and PICK\COUNTS sums between two clicks. The
# marks are on the screen alone: the plot file has the same strokes as before the picks.
. "$(dirname "$0")/x11_support.sh"
start_xvfb
start_app "$bin"
wait_count 'ORVANDA:' 1
wait_window "Graphics Window"
n=1
run() { send "$1"; n=$((n + 1)); wait_count 'ORVANDA:' "$n"; }
ink() { "$xprobe" ink "Graphics Window" "$@"; }
run 'DISABLE CONFIRM'

# U at (100, 200), a preview T to (200, 320), D to (300, 200): a horizontal segment.
send 'LINE\WORLD'
wait_count 'K = Keyboard input' 1
xdotool mousemove "$(screen_x 100)" "$(screen_y 200)"
type_until 'line type <' 1 key u
sleep 0.3
xdotool mousemove "$(screen_x 200)" "$(screen_y 320)"
xdotool key t
sleep 0.3
xdotool mousemove "$(screen_x 300)" "$(screen_y 200)"
xdotool key d
sleep 0.3
n=$((n + 1))
type_until 'ORVANDA:' "$n" key q
screenshot line_keys
[ "$(ink 120 198 160 5)" -gt 150 ] || fail "no segment from the U point to the D point"
[ "$(ink 94 185 12 12)" = 0 ] || fail "the start marker is left above the U point"
[ "$(ink 94 203 12 12)" = 0 ] || fail "the start marker is left below the U point"
[ "$(ink 140 220 50 90)" = 0 ] || fail "the preview segment is left"
run 'CLEAR'

# Graph (x, y) lies at plot (4 + 2x, 2 + y) cm; the page is 25 by 19 cm
# across the 640 by 480 window.
run 'GRAPH [0;10] [0;10]'
run 'SET XLAXIS 4'
run 'SET XUAXIS 24'
run 'SET YLAXIS 2'
run 'SET YUAXIS 12'
run 'HARDCOPY S before.eps'
gx() { awk -v p="$1" 'BEGIN { printf "%.4f", (p / 640 * 25 - 4) / 2 }'; }
gy() { awk -v p="$1" 'BEGIN { printf "%.4f", (480 - p) / 480 * 19 - 2 }'; }
send 'PICK\NPTS 3 X Y'
wait_count 'recorded' 1
px=(150 300 420); py=(350 250 150)
for k in 0 1 2; do
  xdotool mousemove "$(screen_x "${px[$k]}")" "$(screen_y "${py[$k]}")"
  if [ "$k" = 2 ]; then n=$((n + 1)); type_until 'ORVANDA:' "$n" key m
  else type_until "        $((k + 1))  " 1 key m; fi
done
screenshot pick_markers
[ "$(ink $((px[1] - 6)) $((py[1] - 6)) 13 13)" -gt 4 ] || fail "no pick marker in the window"
run 'LIST X Y'
for k in 0 1 2; do
  ex=$(gx "${px[$k]}"); ey=$(gy "${py[$k]}")
  awk -v r=$((k + 1)) -v ex="$ex" -v ey="$ey" '
    $1 == r && NF == 3 && $2 + 0 == $2 { found = 1; if ((($2 - ex)^2) > 0.0005 || (($3 - ey)^2) > 0.002) bad = 1 }
    END { exit !(found && !bad) }' "$work/out.txt" || fail "point $((k + 1)) is not near ($ex, $ey)"
done

# Y = 1..4 at x = 1..4: clicks at x 1.5 and 3.5 sum 2 + 3.
run 'Y = [1;2;3;4]'
send 'PICK\COUNTS Y C'
wait_count 'Choose 2 points starting' 1
xdotool mousemove "$(screen_x 180)" "$(screen_y 300)"
type_until 'Choose 2 points starting' 1 click 1
sleep 0.3
xdotool mousemove "$(screen_x 281)" "$(screen_y 300)"
type_until 'Number of counts' 1 click 1
n=$((n + 1))
type_until 'ORVANDA:' "$n" key q
run '= C'
grep -q '^ 5$' "$work/out.txt" || fail "the count is not 5"
run 'HARDCOPY S after.eps'
grep -v '^c[0-9]*$' "$work/before.eps" | grep -v CreationDate > "$work/a.txt"
grep -v '^c[0-9]*$' "$work/after.eps" | grep -v CreationDate > "$work/b.txt"
cmp -s "$work/a.txt" "$work/b.txt" || fail "the pick marks reached the plot file"
send 'EXIT'
stop_app
[ "$app_status" = 0 ] || fail "exit status $app_status"
echo "LINE and PICK under Xvfb: passed"
