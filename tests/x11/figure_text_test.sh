#!/usr/bin/env bash
# FIGURE and TEXT in the X11 window: a box picked by key and click, a text placed by a
# click (CURSOR 1) and rubbed out again by TEXT\ERASE, and a FILL 22 box dotted on every
# second pixel of the window and at the PostScript resolution in the plot file.
. "$(dirname "$0")/x11_support.sh"
start_xvfb
start_app "$bin"
wait_count 'ORVANDA:' 1
wait_window "Graphics Window"
n=1
run() { send "$1"; n=$((n + 1)); wait_count 'ORVANDA:' "$n"; }
ink() { "$xprobe" ink "Graphics Window" "$@"; }
run 'DISABLE CONFIRM'

# The box: first corner by a key, the opposite one by a click; its sides are drawn, its
# inside is empty (no fill), and the pick markers are gone.
send 'FIGURE BOX'
wait_count 'Choose the location of the first box corner' 1
xdotool mousemove "$(screen_x 100)" "$(screen_y 100)"
type_until 'Choose the location of the opposite box corner' 1 key a
xdotool mousemove "$(screen_x 300)" "$(screen_y 250)"
n=$((n + 1))
type_until 'ORVANDA:' "$n" click 1
screenshot figure_box
[ "$(ink 98 120 5 100)" -gt 50 ] || fail "no left side of the picked box"
[ "$(ink 297 120 5 100)" -gt 50 ] || fail "no right side of the picked box"
[ "$(ink 120 98 160 5)" -gt 100 ] || fail "no top side of the picked box"
[ "$(ink 110 110 180 130)" = 0 ] || fail "the picked box is not empty inside"

# A text placed by a click, then erased: nothing lit is left where it was.
run 'SET TXTHIT 1'
run 'SET CURSOR 1'
send "TEXT \`Hello there'"
wait_count 'Menu' 1
xdotool mousemove "$(screen_x 360)" "$(screen_y 400)"
n=$((n + 1))
type_until 'ORVANDA:' "$n" click 1
drawn=$(ink 355 330 270 75)
screenshot text_placed
[ "$drawn" -gt 100 ] || fail "no text at the click ($drawn pixels)"
run 'TEXT\ERASE'
screenshot text_erased
[ "$(ink 355 330 270 75)" = 0 ] || fail "TEXT\\ERASE left pixels of the text"
[ "$(ink 98 120 5 100)" -gt 50 ] || fail "TEXT\\ERASE took the box with it"

# FILL 22: a dot on every second pixel of the window, and the PostScript dots at POSTRES.
run 'CLEAR'
run 'SET POSTRES 50'
run 'SET FILL 22'
run 'FIGURE\WORLD BOX 4 4 8 7'
screenshot fill22
x0=$(awk 'BEGIN { printf "%d", 4 / 27.94 * 640 + 10 }')
y0=$(awk 'BEGIN { printf "%d", 480 - 7 / 21.59 * 480 + 10 }')
dots=$(ink "$x0" "$y0" 40 40)
[ "$dots" -ge 380 ] && [ "$dots" -le 420 ] || fail "$dots lit pixels of 1600 inside the FILL 22 box, not a quarter"
run 'HARDCOPY S fill.eps'
# 4 by 3 cm at 50 dots per inch, every second column and row: about 39 by 29 dots.
eps_dots=$(grep -c ' d$' "$work/fill.eps")
[ "$eps_dots" -ge 1050 ] && [ "$eps_dots" -le 1250 ] || fail "$eps_dots dots in the PostScript file"
send 'EXIT'
stop_app
[ "$app_status" = 0 ] || fail "exit status $app_status"
echo "figures and texts under Xvfb: passed"
