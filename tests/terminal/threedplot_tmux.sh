#!/usr/bin/env bash
# 3DPLOT's single keys on a real terminal: keys typed during a full-turn animation are
# thrown away rather than acted on afterwards, the interrupt key neither stops the
# animation nor ends the loop, Q returns to the prompt, and the terminal modes after EXIT
# are those from before the start.
history=2000
. "$(dirname "$0")/tmux_support.sh"

menus() { screen | grep -c 'Q  quit'; }
# Waits until the program sleeps in a read for a second: the animation is over.
wait_idle() {
  local idle=0
  for _ in $(seq 600); do
    if [ "$(awk '{print $3}' "/proc/$program/stat")" = S ]; then idle=$((idle + 1)); else idle=0; fi
    [ "$idle" -ge 10 ] && return 0
    sleep 0.1
  done
  echo "the animation did not end"; screen; exit 1
}
# start_turn KEY: the key starts an animation (sent again while it is discarded as type-ahead).
start_turn() {
  for _ in $(seq 20); do
    keys "$1"; sleep 0.3
    [ "$(awk '{print $3}' "/proc/$program/stat")" = R ] && return 0
  done
  echo "no animation after $1"; screen; exit 1
}
# menu_after KEY N: the key shows the N-th menu (the first key after the return to raw
# mode may be discarded with the type-ahead: sent again until the menu shows).
menu_after() {
  for _ in $(seq 20); do
    keys "$1"; sleep 0.3
    [ "$(menus)" -ge "$2" ] && break
  done
  [ "$(menus)" = "$2" ] || { echo "expected $2 menus, saw $(menus)"; screen; exit 1; }
}

start_program 100 30
program=$(pgrep -P "$(tmux -S "$sock" display -p -t "$session" '#{pane_pid}')")
keys 't = [1:300000]/1000' Enter
keys 'p = t*0+2' Enter
keys '3DPLOT COS(t)*t SIN(t)*t t p' Enter
wait_for 'Q  quit'
[ "$(menus)" = 1 ] || { echo "no single menu at the start"; screen; exit 1; }
for _ in $(seq 20); do
  keys a; sleep 0.3
  screen | grep -qF 'angle increment (   5.0) >>' && break
done
wait_for 'angle increment (   5.0) >>'
keys 2 Enter
wait_idle
# A turn of 180 pictures; the menu keys typed meanwhile must not be acted on.
start_turn r
keys m m m
wait_idle
[ "$(menus)" = 1 ] || { echo "keys typed during the animation were acted on"; screen; exit 1; }
menu_after m 2
# The interrupt key during an animation: the turn goes on, and so does the loop.
start_turn l
keys C-c
wait_idle
menu_after m 3
keys q
wait_for 'ORVANDA:'
keys '= 6*7' Enter
wait_for ' 42'
exit_and_check_modes
echo "3DPLOT under tmux: passed"
