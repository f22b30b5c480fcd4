#!/usr/bin/env bash
# KEYWORD on a real terminal: runs orvanda in a detached 80x24 tmux pane, types keys the
# way a user would and reads the screen back. Checks completion and descriptions in raw
# mode, that raw mode comes back after Ctrl-Z and fg, that the word stays on the line after
# a "*" listing and after TAB's candidates (Return looks it up, typing goes on from it), a
# phrase typed with the space bar, and that the terminal modes after EXIT are those from
# before the start.
. "$(dirname "$0")/tmux_support.sh"
cat > "$work/lib/orvanda.key" <<'KEYS'
fourier the sum of waves.
graph draws y against x.
graphics the pictures the program draws.
grid interpolates points onto a grid.
moving_average the mean of a window that moves along.
KEYS

# last_line_is TEXT: the last line the screen shows becomes TEXT.
last_line_is() {
  local end=$((SECONDS + hang_guard))
  until [ "$(screen | grep -v '^$' | tail -n 1)" = "$1" ]; do
    [ "$SECONDS" -lt "$end" ] || { echo "the last line is not \"$1\""; screen; exit 1; }
    sleep 0.1
  done
}

start_program 80 24
program=$(pgrep -P "$(tmux -S "$sock" display -p -t "$session" '#{pane_pid}')")
keys KEYWORD Enter
wait_for 'keyword >'
wait_single_key "$program"
keys g r i Tab
wait_for 'keyword > grid'
keys Enter
wait_for 'interpolates points onto a grid.'
keys C-z
wait_for 'Stopped'
keys 'fg' Enter
# Back in raw mode the browser throws away what was typed ahead of its next key wait: each
# key is typed once it waits, the first after fg and the one after it.
wait_single_key "$program"
keys g
last_line_is g   # shown where fg left the cursor
wait_single_key "$program"
keys r a Tab   # completion without Return: the terminal is raw again
wait_for 'graph graphics'
last_line_is ' keyword > gra'   # the candidates listed, the word stays to be typed on
keys p h i Enter
wait_for 'the pictures the program draws.'
keys '*' f o u '*' Enter
wait_for '*fou* fourier'
last_line_is ' keyword > fou'   # the word without its "*": Return looks it up
keys Enter
wait_for 'the sum of waves.'
keys C-u m o v i n g Space a v Tab   # a phrase: the blank is a key of the line
wait_for 'keyword > moving average'
keys Enter
wait_for 'the mean of a window that moves along.'
keys Enter
wait_for 'ORVANDA:'
exit_and_check_modes
echo "keyword under tmux: passed"
