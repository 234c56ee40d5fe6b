#!/usr/bin/env bash
# Runs a command on a private X server (Xvfb, 1280x1024) with the openbox window manager framing
# its windows, then stops both. The display number is picked by Xvfb itself, so runs in parallel
# do not collide.
#   tools/run-on-xvfb.sh [--no-window-manager] COMMAND [ARGS...]
# Exits with the command's status. The command sees DISPLAY, XAUTHORITY (the display's cookie: no
# other client may connect) and QT_QPA_PLATFORM=xcb.
set -euo pipefail

window_manager=openbox
if [ "${1:-}" = "--no-window-manager" ]; then
  window_manager=
  shift
fi

scratch=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do
    kill "$pid" 2>/dev/null || true
  done
  # Xvfb misses a SIGTERM now and then (seen about once in 45 runs) and sleeps on with no client
  # left to wake it: whatever has not gone after a grace period is killed.
  if [ ${#pids[@]} -gt 0 ]; then
    (sleep 5 && kill -KILL "${pids[@]}") >/dev/null 2>&1 &
    local reaper=$!
  fi
  for pid in "${pids[@]}"; do
    wait "$pid" 2>/dev/null || true
  done
  [ -z "${reaper:-}" ] || kill "$reaper" 2>/dev/null || true
  rm -rf "$scratch"
}
trap cleanup EXIT

# Each server tells us through a pipe when it is ready, so nothing is polled: Xvfb writes its
# display number once it takes clients, openbox runs its start-up command once it manages the
# screen. A server that dies first closes its end of the pipe and ends the wait at once; one that
# hangs is given up after this many seconds.
ready_timeout=30

# Reads the one line a server sends on the pipe it holds open; fails on timeout or end of file.
read_ready_line() {
  local pipe=$1 line
  IFS= read -r -t "$ready_timeout" line <"$pipe" || return 1
  printf '%s\n' "$line"
}

# Only who holds the cookie may connect: without -auth any user of this machine could read and
# drive the test display. The server takes every cookie of its file whatever display an entry
# names; the clients get theirs under the display number Xvfb picks.
cookie=$(od -An -N16 -tx1 /dev/urandom | tr -d ' \n')
: >"$scratch/server-auth"
xauth -q -f "$scratch/server-auth" add :0 MIT-MAGIC-COOKIE-1 "$cookie"

# -noreset: otherwise every new client connection costs a server reset.
mkfifo "$scratch/xvfb-ready"
Xvfb -displayfd 3 -auth "$scratch/server-auth" -noreset -nolisten tcp -screen 0 1280x1024x24 \
  3>"$scratch/xvfb-ready" 2>"$scratch/xvfb.log" &
pids+=($!)
if ! display=$(read_ready_line "$scratch/xvfb-ready") || [ -z "$display" ]; then
  echo "run-on-xvfb: Xvfb did not start" >&2
  cat "$scratch/xvfb.log" >&2
  exit 1
fi
export DISPLAY=":$display"
export XAUTHORITY="$scratch/client-auth"
: >"$XAUTHORITY"
xauth -q -f "$XAUTHORITY" add "$DISPLAY" MIT-MAGIC-COOKIE-1 "$cookie"
export QT_QPA_PLATFORM=xcb

if [ -n "$window_manager" ]; then
  # openbox keeps the pipe open for writing (fd 4) so that the wait ends if it dies; the start-up
  # command opens it by name, as openbox starts commands without its own descriptors.
  mkfifo "$scratch/wm-ready"
  openbox --sm-disable --startup "sh -c 'echo managing >\"$scratch/wm-ready\"'" \
    4>"$scratch/wm-ready" >"$scratch/wm.log" 2>&1 &
  pids+=($!)
  if ! state=$(read_ready_line "$scratch/wm-ready") || [ "$state" != managing ]; then
    echo "run-on-xvfb: openbox did not start" >&2
    cat "$scratch/wm.log" >&2
    exit 1
  fi
fi

status=0
"$@" || status=$?
exit "$status"
