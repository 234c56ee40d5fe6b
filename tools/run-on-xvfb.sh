#!/usr/bin/env bash
# Runs a command on a private X server (Xvfb, 1280x1024) with the openbox window manager framing
# its windows, then stops both. The display number is picked by Xvfb itself, so runs in parallel
# do not collide.
#   tools/run-on-xvfb.sh [--no-window-manager] COMMAND [ARGS...]
# Exits with the command's status. The command sees DISPLAY and QT_QPA_PLATFORM=xcb.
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
  for pid in "${pids[@]}"; do
    wait "$pid" 2>/dev/null || true
  done
  rm -rf "$scratch"
}
trap cleanup EXIT

# Bounded waits: each gives up after about five seconds.
wait_for() {
  for _ in $(seq 100); do
    if "$@"; then return 0; fi
    sleep 0.05
  done
  return 1
}

# -noreset: otherwise every new client connection costs a server reset.
Xvfb -displayfd 3 -noreset -nolisten tcp -screen 0 1280x1024x24 3>"$scratch/display" \
  2>"$scratch/xvfb.log" &
pids+=($!)
if ! wait_for test -s "$scratch/display"; then
  echo "run-on-xvfb: Xvfb did not start" >&2
  cat "$scratch/xvfb.log" >&2
  exit 1
fi
export DISPLAY=":$(head -n1 "$scratch/display")"
export QT_QPA_PLATFORM=xcb

if [ -n "$window_manager" ]; then
  openbox --sm-disable >"$scratch/wm.log" 2>&1 &
  pids+=($!)
  # The window manager is in charge once it announces itself on the root window.
  if ! wait_for sh -c 'xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"'; then
    echo "run-on-xvfb: openbox did not start" >&2
    cat "$scratch/wm.log" >&2
    exit 1
  fi
fi

status=0
"$@" || status=$?
exit "$status"
