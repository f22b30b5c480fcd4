#!/usr/bin/env bash
# Dot fills and erasing in the window use the window's own pixel grid: PIEGRAPH fills its
# wedges with dots, ERASEWINDOW empties its window and leaves the other one, a legend
# with TRANSPARENCY OFF erases the curve inside its frame on REPLOT, and density boxes
# with SET FILL -23 erase the dots that SET FILL 23 put in them.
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
run 'CLEAR'
run 'LEGEND OFF'
run 'm = [0;1;2] >< [1;1;1] + [1;1;1] >< [0;3;6]'
run 'SET FILL 20'
run 'DENSITY\BOXES m'
outlines=$("$xprobe" inner "Graphics Window")
run 'SET FILL 23'
run 'DENSITY\BOXES m'
dotted=$("$xprobe" inner "Graphics Window")
run 'SET FILL -23'
run 'DENSITY\BOXES m'
erased=$("$xprobe" inner "Graphics Window")
screenshot density_box_erase
[ "$dotted" -gt $((outlines + 1000)) ] || fail "SET FILL 23 put no dots in the boxes ($outlines pixels of outlines, $dotted with dots)"
[ "$erased" -le $((outlines + outlines / 20)) ] ||
    fail "SET FILL -23 left the dots standing ($outlines pixels of outlines, $dotted with dots, $erased after erasing)"
send 'EXIT'
stop_app
[ "$app_status" = 0 ] || fail "exit status $app_status"
echo "window fills and erasing under Xvfb: passed"
