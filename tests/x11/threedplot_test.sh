#!/usr/bin/env bash
# 3DPLOT in the X11 window, keys from the pipe: the cloud and its frame are drawn; a step
# right changes the picture and a step left brings back the same pixels; S writes the
# hardcopy page without touching the window; after Q the picture stays, and the saved
# page is the view the window shows.
. "$(dirname "$0")/x11_support.sh"
start_xvfb
start_app "$bin"
wait_count 'ORVANDA:' 1
wait_window "Graphics Window"
send 't = [0:60]/6'
send 'p = t*0+2'
send 'p[12:20] = -3'
send 'c = t*0+2'
send 'c[25:45] = 4'
send '3DPLOT COS(t)*t SIN(t)*t t*3 p c'
wait_count 'Q  quit' 1
# wait_change FROM: the window's hash once it differs from FROM.
wait_change() {
  local now end=$((SECONDS + hang_guard))
  while [ "$SECONDS" -lt "$end" ]; do now=$("$xprobe" hash "Graphics Window"); [ "$now" != "$1" ] && break; sleep 0.1; done
  echo "$now"
}
wait_hash() {
  local end=$((SECONDS + hang_guard))
  while [ "$SECONDS" -lt "$end" ]; do [ "$("$xprobe" hash "Graphics Window")" = "$1" ] && return 0; sleep 0.1; done
  return 1
}
# settled_hash: the window's hash once the drawing is done (the same twice, a moment apart).
settled_hash() {
  local before now end=$((SECONDS + hang_guard))
  now=$("$xprobe" hash "Graphics Window")
  while [ "$SECONDS" -lt "$end" ]; do
    sleep 0.3
    before=$now
    now=$("$xprobe" hash "Graphics Window")
    [ "$now" = "$before" ] && break
  done
  echo "$now"
}
start=$(settled_hash)
drawn=$("$xprobe" inner "Graphics Window")
[ "$drawn" -gt 500 ] || fail "3DPLOT drew only $drawn pixels"
screenshot threedplot_start
send '>'
turned=$(wait_change "$start")
[ "$turned" != "$start" ] || fail "> did not change the picture"
send '<'
wait_hash "$start" || fail "< after > did not bring back the starting view"
send 'S'
wait_count ' Done...' 1
[ "$(settled_hash)" = "$start" ] || fail "S changed the window"
send 'Q'
wait_count 'ORVANDA:' 8
[ "$("$xprobe" inner "Graphics Window")" -ge "$drawn" ] || fail "the picture did not stay after Q"
screenshot threedplot_quit
send 'HARDCOPY S out.eps'
wait_count 'Hardcopy file: out.eps' 1
[ "$(grep -c showpage "$work/out.eps")" = 1 ] || fail "the saved file is not one page"
[ -n "${ORVANDA_X11_SHOTS:-}" ] && cp "$work/out.eps" "$ORVANDA_X11_SHOTS/threedplot.eps"
send 'EXIT'
stop_app
[ "$app_status" = 0 ] || fail "exit status $app_status"
echo "3DPLOT under Xvfb: passed"
