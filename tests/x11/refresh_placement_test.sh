#!/usr/bin/env bash
# Drawing in the X11 window and redrawing it from the display list: axes drawn, the window
# cleared behind the program's back and restored by REFRESH; a drag that zooms and a click
# that picks; REFRESH of an empty page
# leaves the window alone; a text placed with the real cursor (CURSOR 1, key C) is drawn
# centred at the pointer and its place is kept in %XLOC and %YLOC, CURSOR becoming 2.
. "$(dirname "$0")/x11_support.sh"
start_xvfb
start_app "$harness"
wait_count 'ready' 1
wait_window "Graphics Window"
send axes
wait_count 'drawn' 1
drawn=$("$xprobe" count "Graphics Window")
[ "$drawn" -gt 500 ] || fail "the axes drew only $drawn pixels"
picture=$("$xprobe" hash "Graphics Window")
screenshot axes
"$xprobe" clear "Graphics Window"
[ "$("$xprobe" count "Graphics Window")" = 0 ] || fail "xprobe could not clear the window"
send refresh
wait_count 'refreshed' 1
[ "$("$xprobe" hash "Graphics Window")" = "$picture" ] || fail "REFRESH did not restore the same pixels"

# A drag over the left axis zooms it into the zoom window; the click after it picks.
send pick
wait_count 'picking' 1
sleep 0.5
for _ in $(seq 10); do
  xdotool mousemove "$(screen_x 80)" "$(screen_y 200)" mousedown 1
  sleep 0.2
  xdotool mousemove "$(screen_x 110)" "$(screen_y 220)"
  sleep 0.2
  xdotool mousemove "$(screen_x 140)" "$(screen_y 245)" mouseup 1
  # A drag that found the wait is given seconds to open the window before another is made.
  for _ in $(seq 50); do geometry "Zoom Window" >/dev/null && break 2; sleep 0.1; done
done
wait_window "Zoom Window"
[ "$("$xprobe" count "Zoom Window")" -gt 300 ] || fail "the zoom window does not show the axis enlarged"
screenshot zoom_axes
xdotool mousemove "$(screen_x 300)" "$(screen_y 450)"
type_until 'picked' 1 click 1
read -r _ key x y < <(grep '^picked' "$work/out.txt")
[ "$key" = 32 ] || fail "a click gave key $key"
# Without a plotter the page is 27.94 x 21.59 cm in landscape: the window's width and height.
awk -v x="$x" -v y="$y" 'BEGIN { exit !((x - 300 / 640 * 27.94)^2 < 0.01 && (y - 30 / 480 * 21.59)^2 < 0.01) }' ||
  fail "the click at (300, 450) picked $x $y"
"$xprobe" clear "Graphics Window"

send clear
wait_count 'cleared' 1
[ "$("$xprobe" count "Graphics Window")" = 0 ] || fail "the new page is not empty"
"$xprobe" fill "Graphics Window" 10 10 20 20
send refresh
wait_count 'refreshed' 2
[ "$("$xprobe" count "Graphics Window")" = 400 ] || fail "REFRESH of an empty page touched the window"
"$xprobe" clear "Graphics Window"

send text
wait_count 'Quit' 1
xdotool mousemove "$(screen_x 320)" "$(screen_y 200)"
type_until 'placed' 1 key c
send 'expect 320 200'
wait_count 'expect' 1
screenshot text
read -r _ px py cursor < <(grep '^placed' "$work/out.txt")
read -r _ ex ey < <(grep '^expect' "$work/out.txt" | tail -n1)
awk -v a="$px" -v b="$ex" -v c="$py" -v d="$ey" 'BEGIN { exit !((a - b)^2 < 0.04 && (c - d)^2 < 0.04) }' ||
  fail "placed at $px $py, the pointer was at $ex $ey"
[ "$cursor" = "2.0000" ] || fail "CURSOR is $cursor after key C"
left=$("$xprobe" count "Graphics Window" 270 170 50 40)
right=$("$xprobe" count "Graphics Window" 320 170 50 40)
total=$("$xprobe" count "Graphics Window")
[ "$left" -gt 0 ] && [ "$right" -gt 0 ] && [ $((left + right)) = "$total" ] ||
  fail "the text is not centred at the pointer: $left left, $right right, $total in all"
send quit
stop_app
echo "drawing, REFRESH and text placement under Xvfb: passed"
