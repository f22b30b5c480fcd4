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
wait_for() {  # wait until the screen shows the text (fixed string), up to 20 s
  for _ in $(seq 200); do screen | grep -qF -- "$1" && return 0; sleep 0.1; done
  echo "timed out waiting for: $1"; screen; exit 1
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
