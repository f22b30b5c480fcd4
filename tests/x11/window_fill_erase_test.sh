#!/usr/bin/env bash
# Dot fills and erasing in the window use the window's own pixel grid: PIEGRAPH fills its
# wedges with dots, ERASEWINDOW empties its window and leaves the other one, and a legend
# with TRANSPARENCY OFF erases the curve inside its frame on REPLOT.
. "$(dirname "$0")/x11_support.sh"
start_xvfb
start_app "$bin"
wait_count 'ORVANDA:' 1
wait_window "Graphics Window"
n=1
run() { send "$1"; n=$((n + 1)); wait_count 'ORVANDA:' "$n"; }
run 'PIEGRAPH [1;1] [0;0] [11;22] [2;4] [1;1] 30 50 50'
filled=$("$xprobe" inner "Graphics Window")
screenshot piegraph
[ "$filled" -gt 3000 ] || fail "PIEGRAPH's wedges hold only $filled pixels: not filled"
run 'CLEAR'
run 'x = [0:6.3:0.05]'
run 'WINDOW 5'
run 'GRAPH x SIN(x)'
run 'WINDOW 7'
run 'GRAPH x COS(x)'
before=$("$xprobe" inner "Graphics Window")
run 'WINDOW 5'
run 'ERASEWINDOW'
after=$("$xprobe" inner "Graphics Window")
screenshot erasewindow
[ "$after" -gt 200 ] || fail "ERASEWINDOW erased the other window too ($after pixels left)"
[ "$after" -lt $((before * 2 / 3)) ] || fail "ERASEWINDOW left its window standing ($before pixels before, $after after)"
run 'CLEAR'
run 'WINDOW 0'
run 'LEGEND ON'
run 'LEGEND TRANSPARENCY OFF'
run 'LEGEND\NOCONFIRM FRAME 10 10 90 90'
run 'GRAPH `a curve'"'"' x SIN(x)'
drawn=$("$xprobe" ink "Graphics Window" 200 150 240 180)
run 'REPLOT'
blanked=$("$xprobe" ink "Graphics Window" 200 150 240 180)
screenshot legend_blanking
[ "$blanked" -lt $((drawn / 4)) ] || fail "the legend frame was not erased on REPLOT ($drawn pixels before, $blanked after)"
send 'EXIT'
stop_app
[ "$app_status" = 0 ] || fail "exit status $app_status"
echo "window fills and erasing under Xvfb: passed"
