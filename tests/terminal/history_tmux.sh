#!/usr/bin/env bash
# The command history across sessions on a real terminal: the lines typed in one session
# are recalled with the up arrow in the next, answers to prompts are not among them, and
# the file keeping them in the home folder is the owner's alone.
. "$(dirname "$0")/tmux_support.sh"

start_program 100 30
keys 'm = [1:2] >< [1:2]' Enter
keys 'LIST m' Enter
wait_for 'vector to list >>'
keys '[5:6]' Enter   # an answer, listed but not kept
wait_for 'vector to list >> [5:6]'
exit_and_check_modes
kept=$(printf '%s\n' 'm = [1:2] >< [1:2]' 'LIST m' 'EXIT')
[ "$(cat "$work/.orvanda_history")" = "$kept" ] || { echo "history file:"; cat "$work/.orvanda_history"; exit 1; }
[ "$(stat -c %a "$work/.orvanda_history")" = 600 ] || { echo "history file mode $(stat -c %a "$work/.orvanda_history")"; exit 1; }

keys clear Enter
keys "$bin" Enter
wait_for 'ORVANDA:'
keys Up
wait_for 'ORVANDA:EXIT'
keys Up
wait_for 'ORVANDA:LIST m'
keys Up
wait_for 'ORVANDA:m = [1:2] >< [1:2]'
keys C-u
exit_and_check_modes
[ "$(cat "$work/.orvanda_history")" = "$kept"$'\nEXIT' ] || { echo "history file:"; cat "$work/.orvanda_history"; exit 1; }
echo "history under tmux: passed"
