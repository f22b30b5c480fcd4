#!/usr/bin/env bash
# The X11 window at start-up ("Graphics Window" empty but for the page outline, 640 x 480 at (50, 330), the
# geometry resource of HOME/.Xdefaults), RESIZE with a size and RESIZE alone, which waits
# for q typed with the pointer in the window.
. "$(dirname "$0")/x11_support.sh"
start_xvfb

start_app "$bin"
wait_count 'ORVANDA:' 1
wait_window "Graphics Window"
[ "$(geometry "Graphics Window")" = "50 330 640 480" ] || fail "start-up geometry $(geometry "Graphics Window")"
[ "$("$xprobe" inner "Graphics Window")" = 0 ] || fail "the start-up window holds more than the page outline"
screenshot startup
send "RESIZE 800"
wait_count 'ORVANDA:' 2
[ "$(geometry "Graphics Window" | cut -d' ' -f3-)" = "800 600" ] || fail "RESIZE 800 gave $(geometry "Graphics Window")"
send "RESIZE 800 300"
wait_count 'ORVANDA:' 3
[ "$(geometry "Graphics Window" | cut -d' ' -f3-)" = "800 300" ] || fail "RESIZE 800 300 gave $(geometry "Graphics Window")"
send "RESIZE 640 480"
wait_count 'ORVANDA:' 4
send "RESIZE"
wait_count ' Type Q (while the cursor is in the graphics window) to quit' 1
grep -qxF ' Window width = 640, height = 480' "$work/out.txt" || fail "RESIZE alone did not show the size"
xdotool mousemove "$(screen_x 100)" "$(screen_y 100)"
type_until 'ORVANDA:' 5 key q
send "EXIT"
stop_app
[ "$app_status" = 0 ] || fail "exit status $app_status"

# The geometry resource under KELVOR.
echo 'KELVOR.geometry: 300x200+10+10' > "$work/home/.Xdefaults"
start_app "$bin"
wait_count 'ORVANDA:' 1
wait_window "Graphics Window"
[ "$(geometry "Graphics Window")" = "10 10 300 200" ] || fail "geometry resource gave $(geometry "Graphics Window")"
send "EXIT"
stop_app
echo "window and RESIZE under Xvfb: passed"
