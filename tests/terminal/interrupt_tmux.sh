#!/usr/bin/env bash
# Ctrl-C on a real terminal during long evaluations: a LOOP of a thousand million passes
# and a long element-wise pass end with "evaluation interrupted" (a few seconds at most,
# where running on takes minutes), without taking the result's gigabytes first, and the
# session goes on with every variable as it was.
. "$(dirname "$0")/tmux_support.sh"

# interrupt COMMAND: types the command, interrupts it after a moment and waits for the
# message; the program must have stopped within limit_ms of the key.
limit_ms=5000
interrupt() {
  keys clear Enter
  keys "$1" Enter
  sleep 0.2
  local start end
  start=$(date +%s%N)
  keys C-c
  wait_for 'evaluation interrupted'
  end=$(date +%s%N)
  local took=$(( (end - start) / 1000000 ))
  echo "$1: interrupted after $took ms"
  [ "$took" -lt "$limit_ms" ] || { echo "too slow: $took ms"; exit 1; }
}

start_program 100 30
program=$(pgrep -P "$(tmux -S "$sock" display -p -t "$session" '#{pane_pid}')")
keys 'SCALAR\DUMMY I' Enter
keys 'x = 7' Enter
interrupt '= LOOP(I,I,1:1e9)'
peak=$(awk '/^VmHWM/ {print $2}' "/proc/$program/status")
echo "peak memory: $peak kB"
[ "$peak" -lt 102400 ] || { echo "the interrupted loop took $peak kB"; exit 1; }
interrupt 'x = LOOP(I*2,I,1:1e9)'
interrupt 'x = SSUM(SQRT(LOOP(I,I,1:1e9)))'
keys clear Enter
keys '= x' Enter
wait_for ' 7'
exit_and_check_modes
echo "interrupt under tmux: passed"
