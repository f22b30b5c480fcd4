# Shared part of the X11 window tests (sourced): an Xvfb server of the test's own, stopped
# by its process id; the program or the harness run on a pipe so that lines can be sent
# while it waits; helpers that wait for output, move the pointer, type and read windows.
# Arguments of every test: the program, the harness, xprobe.
set -uo pipefail
bin=$(realpath "$1")
harness=$(realpath "$2")
xprobe=$(realpath "$3")
if ! command -v Xvfb >/dev/null || ! command -v xdotool >/dev/null; then
  echo "Xvfb or xdotool is not installed: skipped"; exit 77
fi
work=$(mktemp -d "${TMPDIR:-/tmp}/orvanda-x11.XXXXXX")
xvfb_pid=''
app_pid=''
cleanup() {
  [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
  exec 4>&- 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
mkdir -p "$work/home" "$work/lib"

fail() { echo "FAILED: $*"; [ -f "$work/out.txt" ] && { echo "--- output:"; cat "$work/out.txt"; }; exit 1; }

start_xvfb() {
  Xvfb -displayfd 5 -screen 0 1280x1024x24 -nolisten tcp 5>"$work/display.txt" 2>"$work/xvfb.log" &
  xvfb_pid=$!
  local end=$((SECONDS + hang_guard))
  while [ "$SECONDS" -lt "$end" ]; do [ -s "$work/display.txt" ] && break; sleep 0.05; done
  [ -s "$work/display.txt" ] || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
  export DISPLAY=":$(head -n1 "$work/display.txt")"
}

# start_app PROGRAM: runs it with its standard input on a pipe (fd 4) and its output in out.txt.
start_app() {
  rm -f "$work/in.fifo" "$work/out.txt"
  mkfifo "$work/in.fifo"
  (cd "$work" && exec env -i HOME="$work/home" USER=tester LOGNAME=tester PATH="$PATH" DISPLAY="$DISPLAY" \
      KELVOR_TERMINAL_TYPE=XWINDOWS ORVANDA_DIR="$work/lib" LANG=C LC_ALL=C TERM=dumb \
      ${ASAN_OPTIONS:+ASAN_OPTIONS=$ASAN_OPTIONS} "$1" < "$work/in.fifo" > "$work/out.txt" 2> "$work/err.txt") &
  app_pid=$!
  exec 4> "$work/in.fifo"
}
send() { printf '%s\n' "$1" >&4; }
# stop_app: closes the input and waits for the end; sets app_status.
stop_app() {
  exec 4>&-
  wait "$app_pid"; app_status=$?
  app_pid=''
}

# How long a wait may last on the clock before the program is taken for hung: only a guard,
# since a busy machine stretches every wait.
hang_guard=120

# count_of TEXT: how often the output holds the text.
count_of() { grep -cF -- "$1" "$work/out.txt" 2>/dev/null || true; }
# wait_count TEXT N: waits until the text shows N times.
wait_count() {
  local end=$((SECONDS + hang_guard))
  while [ "$SECONDS" -lt "$end" ]; do [ "$(count_of "$1")" -ge "$2" ] && return 0; sleep 0.1; done
  fail "timed out waiting for '$1' x$2"
}
# type_until TEXT N ACTION...: does the xdotool action, again if TEXT does not show N times
# within seconds (a cursor wait discards what was queued before it began). Only an action
# that found no wait is repeated: a slow answer is given its time first, so that an action
# is not taken twice.
type_until() {
  local text=$1 n=$2 end=$((SECONDS + hang_guard)); shift 2
  while [ "$SECONDS" -lt "$end" ]; do
    xdotool "$@"
    for _ in $(seq 100); do
      [ "$(count_of "$text")" -ge "$n" ] && return 0
      sleep 0.1
    done
  done
  fail "no answer '$text' x$n to: $*"
}
geometry() { "$xprobe" geometry "$1"; }
wait_window() {
  local end=$((SECONDS + hang_guard))
  while [ "$SECONDS" -lt "$end" ]; do geometry "$1" >/dev/null && return 0; sleep 0.05; done
  fail "no window '$1'"
}
# The screen position of pixel (X, Y) of the graphics window.
screen_x() { echo $(( $(geometry "Graphics Window" | cut -d' ' -f1) + $1 )); }
screen_y() { echo $(( $(geometry "Graphics Window" | cut -d' ' -f2) + $1 )); }
screenshot() { [ -n "${ORVANDA_X11_SHOTS:-}" ] && "$xprobe" png root "$ORVANDA_X11_SHOTS/$1.png"; return 0; }
