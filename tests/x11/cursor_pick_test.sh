#!/usr/bin/env bash
# The graphics cursor in the X11 window through WINDOW's corner picks: corners picked by
# pointer and key, Return refused, a key with the pointer outside both windows refused, a
# 30 x 30 drag that opens the zoom window while the wait goes on, and a plain click that
# picks at the click.
. "$(dirname "$0")/x11_support.sh"
start_xvfb
start_app "$bin"
wait_count 'ORVANDA:' 1
wait_window "Graphics Window"

# corner_check N XLO YLO XUP YUP: window N is listed with these page percentages (within a pixel).
corner_check() {
  awk -v n="$1" -v a="$2" -v b="$3" -v c="$4" -v d="$5" '
    $1 == n && $6 == "percentages" {
      found = 1
      if (($2 - a)^2 > 0.09 || ($3 - b)^2 > 0.09 || ($4 - c)^2 > 0.09 || ($5 - d)^2 > 0.09) bad = 1
    }
    END { exit !(found && !bad) }' "$work/out.txt" || fail "window $1 is not listed at $2 $3 $4 $5"
}
# The page percent of window pixel (PX, PY): the landscape page spans the window's width,
# and its height is clamped to the window's.
percent_x() { awk -v p="$1" 'BEGIN { printf "%.3f", p / 640 * 100 }'; }
percent_y() { awk -v p="$1" 'BEGIN { printf "%.3f", (480 - p) / 480 * 100 }'; }

send 'WINDOW\NOCONFIRM 13'
wait_count 'Choose the first corner' 1
xdotool mousemove "$(screen_x 100)" "$(screen_y 100)"
type_until 'Choose the oposite corner' 1 key a
xdotool mousemove "$(screen_x 500)" "$(screen_y 400)"
type_until 'ORVANDA:' 2 key b
send 'WINDOW'
wait_count 'ORVANDA:' 3
corner_check 13 "$(percent_x 100)" "$(percent_y 100)" "$(percent_x 500)" "$(percent_y 400)"

send 'WINDOW\NOCONFIRM 14'
wait_count 'Choose the first corner' 2
xdotool mousemove "$(screen_x 100)" "$(screen_y 300)"
type_until 'Invalid key' 1 key Return
xdotool mousemove 1250 20
type_until 'Pointer must be in active graphics or zoom window' 1 key a
# A drag of 30 x 30 pixels with button 1 zooms; the pick goes on.
x0=$(screen_x 100); y0=$(screen_y 420)
xdotool mousemove "$x0" "$y0" mousedown 1
sleep 0.3
xdotool mousemove $((x0 + 15)) $((y0 + 15))
sleep 0.2
xdotool mousemove $((x0 + 30)) $((y0 + 30))
sleep 0.3
xdotool mouseup 1
wait_window "Zoom Window"
screenshot zoom
[ "$(count_of 'Choose the oposite corner')" = 1 ] || fail "the drag ended the pick"
# The zoom window covers the graphics window's upper right: pick below it.
xdotool mousemove "$(screen_x 200)" "$(screen_y 450)"
type_until 'Choose the oposite corner' 2 key a
xdotool mousemove "$(screen_x 600)" "$(screen_y 460)"
type_until 'ORVANDA:' 4 click 1
send 'WINDOW'
wait_count 'ORVANDA:' 5
corner_check 14 "$(percent_x 200)" "$(percent_y 450)" "$(percent_x 600)" "$(percent_y 460)"
send 'EXIT'
stop_app
[ "$app_status" = 0 ] || fail "exit status $app_status"
echo "cursor picks under Xvfb: passed"
