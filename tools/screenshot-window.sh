#!/usr/bin/env bash
# Takes screenshots of fx2-control on a private X server with the openbox window manager:
#   build/screenshots/window.png       the window with its frame
#   build/screenshots/message-box.png  the box OpenUSB shows when no board is attached
#   build/screenshots/screen.png       the whole 1280x1024 screen with the box up, to see both
#                                      centred
#   tools/screenshot-window.sh [BUILD_DIR]     (default: build/default; builds fx2-control)
set -euo pipefail
cd "$(dirname "$0")/.."

build_dir=${1:-build/default}
if [ ! -f "$build_dir/CMakeCache.txt" ]; then
  cmake --preset default -B "$build_dir" >/dev/null
fi
cmake --build "$build_dir" --target fx2-control >/dev/null
mkdir -p build/screenshots

tools/run-on-xvfb.sh bash -c '
  set -euo pipefail
  program=$1 out=$2
  # No board is attached, whatever the machine has: the USB driver looks only for these IDs.
  FX2_CONTROL_USB_IDS=ffff:fffe "$program" &
  pid=$!
  trap "kill $pid 2>/dev/null || true" EXIT
  window=$(timeout 10 xdotool search --sync --onlyvisible --name "^EZ-USB/FX2" | head -n1)
  sleep 0.5  # the window settles in its frame
  /usr/bin/import -window "$window" -frame "$out/window.png"
  xdotool mousemove --window "$window" 84 56 click 1  # the middle of OpenUSB
  box=$(timeout 10 xdotool search --sync --onlyvisible --name "^FX2 Control\$" | head -n1)
  sleep 0.5
  /usr/bin/import -window "$box" -frame "$out/message-box.png"
  /usr/bin/import -window root "$out/screen.png"
' screenshot "$build_dir/window/fx2-control" "$PWD/build/screenshots"
ls -l build/screenshots/window.png build/screenshots/message-box.png build/screenshots/screen.png
