#!/usr/bin/env bash
# GRAPH in the X11 window: the curve's pixels appear; after the window is cleared behind
# the program's back REFRESH restores the same pixels; a new page shows only the page
# outline along the window's edge, and REFRESH draws that page again as it was.
. "$(dirname "$0")/x11_support.sh"
start_xvfb
start_app "$bin"
wait_count 'ORVANDA:' 1
wait_window "Graphics Window"
send 'x = [1:50]'
send 'y = x*x'
send 'GRAPH\NOAXES x y'
wait_count 'ORVANDA:' 4
# A parabola without axes: pixels lit along the curve, a line from the lower left upwards.
drawn=$("$xprobe" inner "Graphics Window")
[ "$drawn" -gt 300 ] || fail "GRAPH drew only $drawn pixels"
picture=$("$xprobe" hash "Graphics Window")
screenshot graph
"$xprobe" clear "Graphics Window"
[ "$("$xprobe" count "Graphics Window")" = 0 ] || fail "xprobe could not clear the window"
send 'REFRESH'
wait_count 'ORVANDA:' 5
[ "$("$xprobe" hash "Graphics Window")" = "$picture" ] || fail "REFRESH did not restore the curve's pixels"
send 'CLEAR'
wait_count 'ORVANDA:' 6
[ "$("$xprobe" inner "Graphics Window")" = 0 ] || fail "CLEAR left pixels inside the page outline"
outline=$("$xprobe" hash "Graphics Window")
"$xprobe" fill "Graphics Window" 10 10 20 20
send 'REFRESH'
wait_count 'ORVANDA:' 7
[ "$("$xprobe" hash "Graphics Window")" = "$outline" ] || fail "REFRESH of the new page did not show it as it was"
send 'EXIT'
stop_app
[ "$app_status" = 0 ] || fail "exit status $app_status"
echo "GRAPH and REFRESH under Xvfb: passed"
