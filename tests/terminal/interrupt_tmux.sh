#!/usr/bin/env bash
# Ctrl-C on a real terminal during long evaluations: a LOOP of a thousand million passes
# and a long element-wise pass end with "evaluation interrupted" (a little processor time
# after the key, where running on takes minutes), without taking the result's gigabytes
# first, and the session goes on with every variable as it was.
. "$(dirname "$0")/tmux_support.sh"

# interrupt COMMAND: types the command, presses the key once it runs and waits for the
# message; the program must have spent at most limit_ticks of processor time (user and
# system, clock ticks) after the key, where running on takes minutes. Judged by processor
# time, not by the clock, so that a busy machine makes no difference; the limit is ten times
# the most the sanitizers' build spent on a busy machine (0.27 s; 0.10 s without them).
limit_ticks=$((300 * $(getconf CLK_TCK) / 100))
interrupt() {
  keys clear Enter
  keys "$1" Enter
  wait_busy "$program" 10
  local at spent
  at=$(cpu_ticks "$program")
  keys C-c
  wait_for 'evaluation interrupted'
  spent=$(( $(cpu_ticks "$program") - at ))
  echo "$1: $spent ticks of processor time after the key (at most $limit_ticks)"
  [ "$spent" -le "$limit_ticks" ] || { echo "too much processor time after the key: $spent ticks"; exit 1; }
}

start_program 100 30
program=$(pgrep -P "$(tmux -S "$sock" display -p -t "$session" '#{pane_pid}')")
keys 'SCALAR\DUMMY I' Enter
keys 'x = 7' Enter
interrupt '= LOOP(I,I,1:1e9)'
peak=$(awk '/^VmHWM/ {print $2}' "/proc/$program/status")
echo "peak memory: $peak kB"
# The result would take 8 GB; the program itself takes some 90 MB under the sanitizers.
[ "$peak" -lt 1048576 ] || { echo "the interrupted loop took $peak kB"; exit 1; }
interrupt 'x = LOOP(I*2,I,1:1e9)'
interrupt 'x = SSUM(SQRT(LOOP(I,I,1:1e9)))'
keys clear Enter
keys '= x' Enter
wait_for ' 7'
exit_and_check_modes
echo "interrupt under tmux: passed"
