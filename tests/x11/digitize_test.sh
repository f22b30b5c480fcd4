#!/usr/bin/env bash
# DIGITIZE on the PNG viewer under Xvfb (a 500 x 400 picture): reference clicks at columns
# 100, 400, 100 set the axis box to 20 % .. 80 % and the ranges to the typed coordinates;
# a line that is not two numbers is asked again; left and right clicks give pens 1 and -1
# at the mapped values (a number field names no vector, a bad name is refused); other keys and the middle button record nothing; q ends; the
# 1000th point ends the run by itself; collinear references, Q before the third reference
# and Q after it; the end of the input at a coordinate prompt. The window keeps its event
# selection, and the graph drawn afterwards has its axes on the picture's.
. "$(dirname "$0")/x11_support.sh"
make_fixtures=$(realpath "$4")
"$make_fixtures" "$work" || fail "could not write the test pictures"
start_xvfb
start_app "$bin"
wait_count 'ORVANDA:' 1
wait_window "Graphics Window"

viewer="Orvanda PNG viewer:  graph.png"
send 'PNG OPEN graph.png'
wait_count 'click right mouse button in window to refresh' 1
wait_window "$viewer"
[ "$(geometry "$viewer")" = "0 0 500 400" ] || fail "viewer geometry $(geometry "$viewer")"
xdotool mousemove 10 10 click 3
wait_count 'ORVANDA:' 2
prompts=2
vx=$(geometry "$viewer" | cut -d' ' -f1)
vy=$(geometry "$viewer" | cut -d' ' -f2)
# at PX PY: the pointer over pixel (PX, PY) of the picture.
at() { xdotool mousemove $((vx + $1)) $((vy + $2)); }
# command LINE: sends it and waits for the next prompt.
command() {
  send "$1"
  prompts=$((prompts + 1))
  wait_count 'ORVANDA:' "$prompts"
}
enter=0
# reference TEXT N PX PY COORDINATES: the Nth request TEXT, a click at (PX, PY), the typed reply.
reference() {
  wait_count "$1" "$2"
  at "$3" "$4"
  enter=$((enter + 1))
  type_until 'Enter the x and y graph coordinates of this point' "$enter" click 1
  send "$5"
}
first='Position the crosshair on a point on the graph'
second='Position the crosshair on another point on the graph'
third='Position the crosshair on a non-colinear point on the graph'
# expect_setting NAME VALUE: GET NAME shows the value.
expect_setting() {
  command "GET $1"
  tail -n 2 "$work/out.txt" | grep -qE "$1 = $2( |\$)" || fail "GET $1: $(tail -n 2 "$work/out.txt")"
}
picks=0
# pick BUTTON PX PY: a click that records the next point.
pick() {
  at "$2" "$3"
  xdotool click "$1"
  picks=$((picks + 1))
  wait_count '(x,y) = (' "$picks"
}
# wait_for_points: the point loop has begun (its queued events dropped).
wait_for_points() { wait_count 'Type a Q to quit' "$1"; sleep 0.5; }

# The run gives the window back selecting what it selected before (as the graphics window
# it still hears of exposures).
events=$("$xprobe" events "$viewer")
send 'DIGITIZE X Y P'
reference "$first" 1 100 300 '20 0'
# Not two numbers: asked again.
reference "$second" 1 400 300 'eighty'
enter=$((enter + 1))
wait_count 'Enter the x and y graph coordinates of this point' "$enter"
send '80 0'
reference "$third" 1 100 50 '20,100'
wait_for_points 1
pick 1 250 175
# A key other than q and the middle button record nothing.
xdotool key a
at 300 100
xdotool click 2
pick 3 400 50
screenshot digitize
xdotool key q
prompts=$((prompts + 1))
wait_count 'ORVANDA:' "$prompts"
[ "$("$xprobe" events "$viewer")" = "$events" ] || fail "events $("$xprobe" events "$viewer") after DIGITIZE, $events before"
grep -qF '(x,y) = (50.000000,50.000000), pen down' "$work/out.txt" || fail "the left click is not (50,50) pen down"
grep -qF '(x,y) = (80.000000,100.000000), pen up' "$work/out.txt" || fail "the right click is not (80,100) pen up"
[ "$(count_of '(x,y) = (')" = 2 ] || fail "a key or the middle button recorded a point"
command 'LIST X Y P'
grep -qE '^ 1  50 +50 +1 *$' "$work/out.txt" || fail "X Y P lack the first point"
grep -qE '^ 2  80 +100 +-1 *$' "$work/out.txt" || fail "X Y P lack the second point"
expect_setting '%XLAXIS' 20
expect_setting '%XUAXIS' 80
expect_setting '%YLAXIS' 25
expect_setting '%YUAXIS' 87.5
expect_setting XMIN 20
expect_setting XMAX 80
expect_setting YMIN 0
expect_setting YMAX 100
command 'GET AUTOSCALE'
tail -n 2 "$work/out.txt" | grep -qF 'OFF' || fail "autoscaling is not off"
# The graph's axes (white) cover the picture's black ones.
command 'GRAPH X Y'
screenshot digitize_graph
for spot in '100 60' '100 175' '100 290' '110 300' '250 300' '390 300'; do
  set -- $spot
  [ "$("$xprobe" pixel "$viewer" "$1" "$2")" = ffffff ] || fail "the graph's axes miss the picture's at $1,$2"
done

# Collinear references: the message, nothing changed.
command 'SET AUTOSCALE ON'
send 'DIGITIZE C1 C2'
reference "$first" 2 50 50 '1 1'
reference "$second" 2 150 150 '2 2'
reference "$third" 2 250 250 '3 3'
prompts=$((prompts + 1))
wait_count 'ORVANDA:' "$prompts"
grep -qF 'Error: division by zero in coordinate transform' "$work/out.txt" || fail "no division-by-zero message"
expect_setting '%XLAXIS' 20
expect_setting XMAX 80
command 'GET AUTOSCALE'
tail -n 2 "$work/out.txt" | grep -qF 'ON' || fail "the collinear run changed the autoscaling"

# Q before the third reference: nothing changed.
send 'DIGITIZE C1 C2'
reference "$first" 3 50 50 '1 1'
wait_count "$second" 3
at 200 200
xdotool key q
prompts=$((prompts + 1))
wait_count 'ORVANDA:' "$prompts"
expect_setting XMAX 80

# Q right after the references: the axes only, no vectors.
send 'DIGITIZE C1 C2 C3'
reference "$first" 4 50 350 '0 0'
reference "$second" 4 450 350 '10 0'
reference "$third" 3 50 40 '0 5'
wait_for_points 3
xdotool key q
prompts=$((prompts + 1))
wait_count 'ORVANDA:' "$prompts"
expect_setting '%XLAXIS' 10
expect_setting '%XUAXIS' 90
expect_setting XMAX 10
expect_setting YMAX 5
command 'SHOW C1'
tail -n 3 "$work/out.txt" | grep -qF 'No variables found' || fail "a vector C1 was made"
[ "$(count_of '(x,y) = (')" = 2 ] || fail "points were recorded after the collinear or quit runs"

# A bad output name: its message, no run.
command 'DIGITIZE A[1'
[ "$(count_of "$first")" = 4 ] || fail "DIGITIZE with a bad name ran"

# The 1000th point ends the run without q; a number names no vector.
send 'DIGITIZE 5 M'
reference "$first" 5 50 350 '0 0'
reference "$second" 5 450 350 '10 0'
reference "$third" 4 50 40 '0 5'
wait_for_points 4
at 250 200
xdotool click --repeat 1000 --delay 2 1
prompts=$((prompts + 1))
wait_count 'ORVANDA:' "$prompts"
[ "$(count_of '(x,y) = (')" = 1002 ] || fail "$(count_of '(x,y) = (') points instead of 1002"
command 'LIST M'
tail -n 2 "$work/out.txt" | grep -qE '^ 1000 +2.41935' || fail "M has not 1000 elements: $(tail -n 2 "$work/out.txt")"

# The input ends at a coordinate prompt: the run quits, the program stops normally.
send 'DIGITIZE E'
wait_count "$first" 6
at 100 100
type_until 'Enter the x and y graph coordinates of this point' $((enter + 1)) click 1
stop_app
[ "$app_status" = 0 ] || fail "exit status $app_status"
grep -q 'Sanitizer\|runtime error' "$work/err.txt" && fail "sanitizer report: $(cat "$work/err.txt")"
echo "DIGITIZE under Xvfb: passed"
