#!/usr/bin/env bash
# 3DPLOT's single keys on a real terminal: keys typed during a full-turn animation are
# thrown away rather than acted on afterwards, the interrupt key neither stops the
# animation nor ends the loop (a command typed after it is taken as keys), an empty line at
# a value prompt is no answer, Q returns to the prompt, and the terminal modes after EXIT
# are those from before the start.
history=2000
. "$(dirname "$0")/tmux_support.sh"

menus() { screen | grep -c 'Q  quit'; }
# turn KEY: at the wait for a key, the key starts an animation; returns once it runs (it has
# spent a little processor time: a whole turn spends far more).
turn() {
  wait_single_key "$program"
  keys "$1"
  wait_busy "$program" 5
}
# menu_after KEY N: at the wait for a key, the key shows the N-th menu.
menu_after() {
  wait_single_key "$program"
  keys "$1"
  local end=$((SECONDS + hang_guard))
  while [ "$(menus)" -lt "$2" ] && [ "$SECONDS" -lt "$end" ]; do sleep 0.1; done
  [ "$(menus)" = "$2" ] || { echo "expected $2 menus, saw $(menus)"; screen; exit 1; }
}

start_program 100 30
program=$(pgrep -P "$(tmux -S "$sock" display -p -t "$session" '#{pane_pid}')")
keys 't = [1:300000]/1000' Enter
keys 'p = t*0+2' Enter
keys '3DPLOT COS(t)*t SIN(t)*t t p' Enter
wait_for 'Q  quit'
[ "$(menus)" = 1 ] || { echo "no single menu at the start"; screen; exit 1; }
wait_single_key "$program"
keys a
wait_for 'angle increment (   5.0) >>'
keys 2 Enter
# A turn of 180 pictures; the menu keys typed meanwhile must not be acted on.
turn r
keys m m m
wait_single_key "$program"
[ "$(menus)" = 1 ] || { echo "keys typed during the animation were acted on"; screen; exit 1; }
menu_after m 2
# The interrupt key during an animation: the turn goes on, and so does the loop.
turn l
keys C-c
wait_single_key "$program"
menu_after m 3
# A command typed after the interrupt key is taken as keys, not run.
keys '= 6*7' Enter
wait_single_key "$program"
if screen | grep -qx ' 42'; then echo "a line typed in the key loop was run"; screen; exit 1; fi
# An empty line at E's prompt does not take the value shown; a number does (the menu again).
keys e
wait_for 'distance from eye to object ( 100.00) >>'
keys Enter Enter
sleep 1
[ "$(menus)" = 3 ] || { echo "an empty line answered the distance"; screen; exit 1; }
keys 120 Enter
end=$((SECONDS + hang_guard))
while [ "$(menus)" -lt 4 ] && [ "$SECONDS" -lt "$end" ]; do sleep 0.1; done
[ "$(menus)" = 4 ] || { echo "the distance typed was not taken"; screen; exit 1; }
wait_single_key "$program"
keys q
wait_for 'ORVANDA:'
keys '= 6*7' Enter
wait_for ' 42'
exit_and_check_modes
echo "3DPLOT under tmux: passed"
