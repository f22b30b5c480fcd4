#!/usr/bin/env bash
# KEYWORD on a real terminal: runs orvanda in a detached 80x24 tmux pane, types keys the
# way a user would and reads the screen back. Checks completion and descriptions in raw
# mode, that raw mode comes back after Ctrl-Z and fg, and that the terminal modes after
# EXIT are those from before the start.
set -uo pipefail
bin=$(realpath "$1")
work=$(mktemp -d "${TMPDIR:-/tmp}/orvanda-tmux.XXXXXX")
sock="$work/tmux.sock"
session=kw
cleanup() { tmux -S "$sock" kill-server 2>/dev/null; rm -rf "$work"; }
trap cleanup EXIT
mkdir -p "$work/lib"
cat > "$work/lib/orvanda.key" <<'KEYS'
graph draws y against x.
graphics the pictures the program draws.
grid interpolates points onto a grid.
KEYS

screen() { tmux -S "$sock" capture-pane -p -t "$session"; }
keys() { tmux -S "$sock" send-keys -t "$session" "$@"; }
wait_for() {  # wait until the screen shows the text (fixed string), up to 20 s
  for _ in $(seq 200); do screen | grep -qF -- "$1" && return 0; sleep 0.1; done
  echo "timed out waiting for: $1"; screen; exit 1
}

tmux -S "$sock" new-session -d -s "$session" -x 80 -y 24 \
  "env -i HOME=$work PATH=$PATH TERM=xterm PS1=shell-ready: KELVOR_TERMINAL_TYPE=NONGRAPHICS ORVANDA_DIR=$work/lib bash --norc --noprofile -i"
wait_for shell-ready:
keys "cd $work && stty -g > before.txt" Enter
keys "$bin" Enter
wait_for 'ORVANDA:'
keys KEYWORD Enter
wait_for 'keyword >'
keys g r i Tab
wait_for 'keyword > grid'
keys Enter
wait_for 'interpolates points onto a grid.'
keys C-z
wait_for 'Stopped'
keys 'fg' Enter
# The first key after the return to raw mode may be discarded with the type-ahead, as
# the browser asks for: send keys one by one until they show.
for _ in $(seq 50); do keys g; sleep 0.2; screen | grep -q 'keyword > g' && break; done
keys r a Tab   # completion without Return: the terminal is raw again
wait_for 'graph graphics'
keys C-u Enter
wait_for 'ORVANDA:'
keys EXIT Enter
wait_for 'unloading'
keys 'stty -g > after.txt; echo MODES-$((6*7))' Enter
wait_for 'MODES-42'
if ! cmp -s "$work/before.txt" "$work/after.txt"; then
  echo "terminal modes changed: $(cat "$work/before.txt") -> $(cat "$work/after.txt")"; screen; exit 1
fi
echo "keyword under tmux: passed"
