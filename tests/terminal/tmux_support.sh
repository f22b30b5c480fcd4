# Shared part of the terminal tests (sourced, with the program as $1): the program in a
# detached tmux pane on a socket of the test's own, keys typed as a user would, the screen
# read back, and the terminal modes after EXIT compared with those before the start.
# Set `history` to the scroll-back lines the screen reads before sourcing (default none).
set -uo pipefail
bin=$(realpath "$1")
work=$(mktemp -d "${TMPDIR:-/tmp}/orvanda-tmux.XXXXXX")
sock="$work/tmux.sock"
session=orvanda
cleanup() { tmux -S "$sock" kill-server 2>/dev/null; rm -rf "$work"; }
trap cleanup EXIT
mkdir -p "$work/lib"

screen() {
  if [ -n "${history:-}" ]; then tmux -S "$sock" capture-pane -p -S "-$history" -t "$session"
  else tmux -S "$sock" capture-pane -p -t "$session"; fi
}
keys() { tmux -S "$sock" send-keys -t "$session" "$@"; }
# How long a wait may last on the clock before the program is taken for hung: only a guard,
# since a busy machine stretches every wait.
hang_guard=120
wait_for() {  # wait until the screen shows the text (fixed string)
  local end=$((SECONDS + hang_guard))
  while [ "$SECONDS" -lt "$end" ]; do screen | grep -qF -- "$1" && return 0; sleep 0.1; done
  echo "timed out waiting for: $1"; screen; exit 1
}
# cpu_ticks PID: the processor time the process has used so far, in clock ticks.
cpu_ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
# wait_busy PID TICKS: waits until the process has used TICKS more clock ticks: the command
# just typed is running.
wait_busy() {
  local start end=$((SECONDS + hang_guard))
  start=$(cpu_ticks "$1")
  while [ $(($(cpu_ticks "$1") - start)) -lt "$2" ]; do
    [ "$SECONDS" -lt "$end" ] || { echo "the command did not run"; screen; exit 1; }
    sleep 0.02
  done
}
# wait_single_key PID: waits until the process sleeps in its wait for a single key (a poll
# of the terminal in non-canonical mode, after the modes are set and what was typed before
# is thrown away): the next key typed reaches it.
wait_single_key() {
  local end=$((SECONDS + hang_guard)) call tty
  tty=$(tmux -S "$sock" display -p -t "$session" '#{pane_tty}')
  while [ "$SECONDS" -lt "$end" ]; do
    read -r call _ < "/proc/$1/syscall" 2>/dev/null
    if [ "$call" = 7 ] && [ "$(awk '{print $3}' "/proc/$1/stat")" = S ] &&
       stty -F "$tty" -a | grep -qw -- -icanon; then
      return 0
    fi
    sleep 0.05
  done
  echo "the program never waited for a key"; screen; exit 1
}

# start_program WIDTH HEIGHT: a clean shell in the pane, its modes noted, then the program.
start_program() {
  tmux -S "$sock" new-session -d -s "$session" -x "$1" -y "$2" \
    "env -i HOME=$work HISTFILE=/dev/null PATH=$PATH TERM=xterm PS1=shell-ready: KELVOR_TERMINAL_TYPE=NONGRAPHICS ORVANDA_DIR=$work/lib bash --norc --noprofile -i"
  wait_for shell-ready:
  keys "cd $work && stty -g > before.txt" Enter
  keys "$bin" Enter
  wait_for 'ORVANDA:'
}

# exit_and_check_modes: EXIT, then the shell's modes must be those from before the start.
exit_and_check_modes() {
  keys EXIT Enter
  wait_for 'unloading'
  keys 'stty -g > after.txt; echo MODES-$((6*7))' Enter
  wait_for 'MODES-42'
  if ! cmp -s "$work/before.txt" "$work/after.txt"; then
    echo "terminal modes changed: $(cat "$work/before.txt") -> $(cat "$work/after.txt")"; screen; exit 1
  fi
}
