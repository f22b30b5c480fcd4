#!/usr/bin/env bash
# LIST\PAGE on a real terminal: the page pause reads one key in raw mode (no Return), a key
# other than Q goes on to the next page, Q ends the listing, and the terminal modes after
# EXIT are those from before the start.
set -uo pipefail
bin=$(realpath "$1")
work=$(mktemp -d "${TMPDIR:-/tmp}/orvanda-tmux.XXXXXX")
sock="$work/tmux.sock"
session=lp
cleanup() { tmux -S "$sock" kill-server 2>/dev/null; rm -rf "$work"; }
trap cleanup EXIT
mkdir -p "$work/lib"

screen() { tmux -S "$sock" capture-pane -p -S -200 -t "$session"; }
keys() { tmux -S "$sock" send-keys -t "$session" "$@"; }
wait_for() {  # wait until the screen shows the text (fixed string), up to 20 s
  for _ in $(seq 200); do screen | grep -qF -- "$1" && return 0; sleep 0.1; done
  echo "timed out waiting for: $1"; screen; exit 1
}
count() { screen | grep -cF -- "$1"; }

tmux -S "$sock" new-session -d -s "$session" -x 100 -y 40 \
  "env -i HOME=$work PATH=$PATH TERM=xterm PS1=shell-ready: KELVOR_TERMINAL_TYPE=NONGRAPHICS ORVANDA_DIR=$work/lib bash --norc --noprofile -i"
wait_for shell-ready:
keys "cd $work && stty -g > before.txt" Enter
keys "$bin" Enter
wait_for 'ORVANDA:'
keys 'x = [1:60]' Enter
keys 'LIST\PAGE x' Enter
wait_for 'Type any key to continue, Q to quit ...'
keys c          # one key, no Return
wait_for ' 50  50'
[ "$(count 'Type any key to continue')" = 2 ] || { echo "expected a second pause after row 50"; screen; exit 1; }
keys q
wait_for 'ORVANDA:'
if screen | grep -qF ' 51  51'; then echo "Q did not end the listing"; screen; exit 1; fi
keys EXIT Enter
wait_for 'unloading'
keys 'stty -g > after.txt; echo MODES-$((6*7))' Enter
wait_for 'MODES-42'
if ! cmp -s "$work/before.txt" "$work/after.txt"; then
  echo "terminal modes changed: $(cat "$work/before.txt") -> $(cat "$work/after.txt")"; screen; exit 1
fi
echo "list page under tmux: passed"
