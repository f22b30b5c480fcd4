#!/usr/bin/env bash
# The window keeps its picture while the program waits for a typed line: the page outline
# on all four edges; an exposure (a covering window taken away) redraws the same pixels; a
# size changed from outside (as a window manager does) redraws the picture at the new
# size, and REFRESH then draws it at that size too.
. "$(dirname "$0")/x11_support.sh"
start_xvfb
start_app "$bin"
wait_count 'ORVANDA:' 1
wait_window "Graphics Window"
# The outline on the last column and the last row as on the first ones: each edge pixel
# differs from the background two pixels further in.
outline_at() { [ "$("$xprobe" pixel "Graphics Window" $1 $2)" != "$("$xprobe" pixel "Graphics Window" $3 $4)" ]; }
for at in "0 240 2 240" "639 240 637 240" "320 0 320 2" "320 479 320 477"; do
  outline_at $at || fail "no page outline at pixel ${at% * *}"
done
send 'x = [1:50]'
send 'GRAPH\NOAXES x x*x'
wait_count 'ORVANDA:' 3
picture=$("$xprobe" hash "Graphics Window")
"$xprobe" expose "Graphics Window"
end=$((SECONDS + hang_guard)); while [ "$SECONDS" -lt "$end" ]; do [ "$("$xprobe" hash "Graphics Window")" = "$picture" ] && break; sleep 0.1; done
[ "$("$xprobe" hash "Graphics Window")" = "$picture" ] || fail "an exposure did not redraw the picture"
screenshot exposed
"$xprobe" resize "Graphics Window" 800 600
end=$((SECONDS + hang_guard)); while [ "$SECONDS" -lt "$end" ]; do [ "$("$xprobe" ink "Graphics Window" 640 0 160 600)" -gt 20 ] && break; sleep 0.1; done
[ "$(geometry "Graphics Window" | cut -d' ' -f3-)" = "800 600" ] || fail "the window was not resized"
wide=$("$xprobe" ink "Graphics Window" 640 0 160 600)
[ "$wide" -gt 20 ] || fail "the picture was not redrawn at the new size ($wide pixels beyond the old width)"
for at in "799 300 797 300" "400 599 400 597"; do
  outline_at $at || fail "no page outline at pixel ${at% * *} after the resize"
done
resized=$("$xprobe" hash "Graphics Window")
screenshot resized
send 'REFRESH'
wait_count 'ORVANDA:' 4
[ "$("$xprobe" hash "Graphics Window")" = "$resized" ] || fail "REFRESH after the resize drew another picture"
send 'EXIT'
stop_app
[ "$app_status" = 0 ] || fail "exit status $app_status"
echo "exposure and outside resize under Xvfb: passed"
