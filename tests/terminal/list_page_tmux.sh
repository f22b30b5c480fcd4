#!/usr/bin/env bash
# LIST\PAGE on a real terminal: the page pause reads one key in raw mode (no Return), a key
# other than Q goes on to the next page, Q ends the listing, and the terminal modes after
# EXIT are those from before the start.
history=200
. "$(dirname "$0")/tmux_support.sh"

count() { screen | grep -cF -- "$1"; }

start_program 100 40
keys 'x = [1:60]' Enter
keys 'LIST\PAGE x' Enter
wait_for 'Type any key to continue, Q to quit ...'
keys c          # one key, no Return
wait_for ' 50  50'
[ "$(count 'Type any key to continue')" = 2 ] || { echo "expected a second pause after row 50"; screen; exit 1; }
keys q
wait_for 'ORVANDA:'
if screen | grep -qF ' 51  51'; then echo "Q did not end the listing"; screen; exit 1; fi
exit_and_check_modes
echo "list page under tmux: passed"
