#!/bin/sh
# Restarts the client. Run by the client itself (no arguments) with HALVO_PARENT_PID, the
# process to end, and HALVO_APP_PATH, the program to start again, in its environment.
# The work is done by a detached child so that it survives the end of the client.
pid="${HALVO_PARENT_PID:-}"
app="${HALVO_APP_PATH:-$(dirname -- "$0")/halvo_network}"
case "$pid" in
  ''|*[!0-9]*) exit 1 ;;
esac
[ -x "$app" ] || exit 1

running() {
  # A finished process may linger as a zombie until its parent reaps it: that counts as ended.
  kill -0 "$1" 2>/dev/null || return 1
  ! grep -q '^State:[[:space:]]*Z' "/proc/$1/status" 2>/dev/null
}

(
  kill -TERM "$pid" 2>/dev/null
  i=0
  while running "$pid" && [ "$i" -lt 100 ]; do
    sleep 0.1
    i=$((i + 1))
  done
  running "$pid" && kill -KILL "$pid" 2>/dev/null
  exec setsid "$app" </dev/null >/dev/null 2>&1
) </dev/null >/dev/null 2>&1 &
exit 0
