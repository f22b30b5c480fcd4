#!/usr/bin/env bash
# KEYWORD on a real terminal: runs orvanda in a detached 80x24 tmux pane, types keys the
# way a user would and reads the screen back. Checks completion and descriptions in raw
# mode, that raw mode comes back after Ctrl-Z and fg, a phrase typed with the space bar,
# and that the terminal modes after EXIT are those from before the start.
. "$(dirname "$0")/tmux_support.sh"
cat > "$work/lib/orvanda.key" <<'KEYS'
graph draws y against x.
graphics the pictures the program draws.
grid interpolates points onto a grid.
moving_average the mean of a window that moves along.
KEYS

start_program 80 24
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
keys C-u m o v i n g Space a v Tab   # a phrase: the blank is a key of the line
wait_for 'keyword > moving average'
keys Enter
wait_for 'the mean of a window that moves along.'
keys Enter
wait_for 'ORVANDA:'
exit_and_check_modes
echo "keyword under tmux: passed"
