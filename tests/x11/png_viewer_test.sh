#!/usr/bin/env bash
# PNG OPEN under Xvfb: the viewer window has the picture's size, title and fixed size
# hints; its pixels are the decoded picture (palette, 16-bit grey, alpha over the bKGD
# colour or black); only the right button ends the wait; it then takes the drawing, keeps
# the picture through the page start and PNG REFRESH; damaged or hostile files are refused
# with their messages and no window; PNG CLOSE gives drawing back to the graphics window.
. "$(dirname "$0")/x11_support.sh"
make_fixtures=$(realpath "$4")
"$make_fixtures" "$work" || fail "could not write the test pictures"
start_xvfb
start_app "$bin"
wait_count 'ORVANDA:' 1
wait_window "Graphics Window"

viewer() { echo "Orvanda PNG viewer:  $1"; }
# open_viewer NAME N: PNG OPEN NAME, until the viewer asks for the click for the Nth time.
open_viewer() {
  send "PNG OPEN $1"
  wait_count 'click right mouse button in window to refresh' "$2"
  wait_window "$(viewer "$1")"
}
# right_click N: the right button over the viewer ends the wait: the Nth prompt shows.
right_click() {
  xdotool mousemove 10 10 click 3
  wait_count 'ORVANDA:' "$1"
}
expect_pixel() {
  local got
  got=$("$xprobe" pixel "$(viewer "$1")" "$2" "$3")
  [ "$got" = "$4" ] || fail "$1: pixel $2,$3 is $got, expected $4"
}

# Alpha over no background yet: black where transparent; alpha 128 gives
# (128 s + 128 + (128 s + 128) / 256) / 256 of (200, 100, 50).
open_viewer rgba.png 1
[ "$(geometry "$(viewer rgba.png)")" = "0 0 80 60" ] || fail "viewer geometry $(geometry "$(viewer rgba.png)")"
props=$(xprop -name "$(viewer rgba.png)" WM_NAME WM_ICON_NAME WM_NORMAL_HINTS)
for want in 'WM_NAME(STRING) = "Orvanda PNG viewer:  rgba.png"' 'WM_ICON_NAME(STRING) = "Orvanda"' \
            'program specified minimum size: 80 by 60' 'program specified maximum size: 80 by 60'; do
  grep -qF "$want" <<<"$props" || fail "viewer properties lack '$want': $props"
done
expect_pixel rgba.png 5 5 c86432
expect_pixel rgba.png 40 5 000000
expect_pixel rgba.png 70 5 643219
screenshot png_viewer
xdotool mousemove 10 10 click 1 click 2
sleep 1
[ "$(count_of 'ORVANDA:')" = 1 ] || fail "the left or middle button ended the wait"
right_click 2

# The viewer is the graphics window now: the page start keeps the picture, a curve is drawn
# over it, and PNG REFRESH puts back both after the window was painted over.
expect_pixel rgba.png 5 5 c86432
picture=$("$xprobe" hash "$(viewer rgba.png)")
graphics=$("$xprobe" hash "Graphics Window")
send 'x = [1:50]'
send 'y = x*x'
send 'GRAPH\NOAXES x y'
wait_count 'ORVANDA:' 5
drawn=$("$xprobe" hash "$(viewer rgba.png)")
[ "$drawn" != "$picture" ] || fail "GRAPH drew nothing over the picture"
[ "$("$xprobe" hash "Graphics Window")" = "$graphics" ] || fail "GRAPH drew into the graphics window"
expect_pixel rgba.png 5 5 c86432
expect_pixel rgba.png 70 5 643219
screenshot png_viewer_graph
"$xprobe" fill "$(viewer rgba.png)" 0 0 20 20
expect_pixel rgba.png 5 5 ffffff
send 'PNG REFRESH'
wait_count 'ORVANDA:' 6
[ "$("$xprobe" hash "$(viewer rgba.png)")" = "$drawn" ] || fail "PNG REFRESH did not restore picture and curve"

# The next file replaces the viewer; its bKGD colour shows through.
open_viewer rgba_bkgd.png 2
geometry "$(viewer rgba.png)" >/dev/null && fail "the first viewer is still shown"
expect_pixel rgba_bkgd.png 40 5 0ac81e
expect_pixel rgba_bkgd.png 70 5 699628
right_click 7
open_viewer palette.png 3
# Quadrants of 40 x 30 in the palette colours: red whole, the others at their corners, and
# every pixel outside the red quadrant differs from red.
[ "$("$xprobe" count "$(viewer palette.png)" 0 0 40 30)" = 0 ] || fail "the red quadrant is not uniform"
[ "$("$xprobe" count "$(viewer palette.png)")" = 3600 ] || fail "the palette picture has not three other quadrants"
for quadrant in '0 0 ff0000' '40 0 00ff00' '0 30 0000ff' '40 30 ffff00'; do
  set -- $quadrant
  expect_pixel palette.png "$1" "$2" "$3"
  expect_pixel palette.png $(($1 + 39)) $(($2 + 29)) "$3"
done
right_click 8
open_viewer grey16.png 4
expect_pixel grey16.png 20 10 282828
expect_pixel grey16.png 79 59 c5c5c5
right_click 9

# Refused files: their messages, no window, and the shown viewer stays.
n=9
for bad in notpng.png huge.png zero_width.png truncated.png bad_crc.png; do
  send "PNG OPEN $bad"
  n=$((n + 1))
  wait_count 'ORVANDA:' "$n"
  grep -qF "unable to read $bad" "$work/out.txt" || fail "PNG OPEN $bad was not refused"
  geometry "$(viewer "$bad")" >/dev/null && fail "a viewer opened for $bad"
done
for said in ': [notpng.png] is not a PNG file: incorrect signature' ': [huge.png] is too large (100000 x 100000)' \
            ': [zero_width.png] has bad IHDR (libpng longjmp)' 'unable to read png file truncated.png' \
            'unable to read png file bad_crc.png'; do
  grep -qF "$said" "$work/err.txt" || fail "standard error lacks '$said'"
done
[ "$(count_of 'click right mouse button')" = 4 ] || fail "a refused file reached the viewer"
expect_pixel grey16.png 20 10 282828

# PNG CLOSE: the viewer goes and drawing returns to the graphics window.
send 'PNG CLOSE'
send 'GRAPH\NOAXES x y'
wait_count 'ORVANDA:' $((n + 2))
geometry "$(viewer grey16.png)" >/dev/null && fail "PNG CLOSE left the viewer"
[ "$("$xprobe" hash "Graphics Window")" != "$graphics" ] || fail "GRAPH after PNG CLOSE did not reach the graphics window"
send 'EXIT'
stop_app
[ "$app_status" = 0 ] || fail "exit status $app_status"
grep -q 'Sanitizer\|runtime error' "$work/err.txt" && fail "sanitizer report: $(cat "$work/err.txt")"
echo "PNG viewer under Xvfb: passed"
