#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine, builds fx2-control and starts its window against the virtual
# board, so the program can be tried without a board. Run it as yourself: it calls sudo only to
# install packages.
#   tools/demo.sh [ARGS...]         in a desktop session; ARGS go to fx2-control
#   tools/demo.sh --vnc [ARGS...]   anywhere: the window is served by Qt's VNC platform on
#                                   127.0.0.1 only, with no password (so to every user of this
#                                   machine), and the script says how to connect
set -euo pipefail
cd "$(dirname "$0")/.."

vnc=false
if [ "${1:-}" = "--vnc" ]; then
  vnc=true
  shift
fi

tools/refuse-sudo.sh demo.sh
# Without a display Qt aborts at start-up; better to say so before installing and building.
if ! $vnc && [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  cat >&2 <<'MESSAGE'
demo.sh: there is no display here (neither DISPLAY nor WAYLAND_DISPLAY is set), so the window
would have nowhere to appear. Nothing was installed or built. Either
  - run tools/demo.sh in a terminal of a desktop session, or
  - run tools/demo.sh --vnc, which shows the window through a VNC server that listens on
    127.0.0.1 only, without a password (any user of this machine can connect to it), and tells
    how to connect to it.
MESSAGE
  exit 1
fi

tools/setup-debian.sh
cmake --preset default
cmake --build --preset default --target fx2-control fx2-virtual-board
launcher=(build/default/virtual_board/fx2-virtual-board -- build/default/window/fx2-control "$@")
if ! $vnc; then
  exec "${launcher[@]}"
fi

# Qt's VNC platform listens on every address; the preloaded library keeps it on 127.0.0.1. It
# goes before umockdev's, which the launcher would otherwise put first and which takes bind()
# straight from the C library.
mkdir -p build/demo
cc -shared -fPIC -O2 -o build/demo/libloopback-only.so tools/loopback_only.c -ldl
port=$(/usr/bin/python3 -c '
import socket
for port in range(5900, 6000):
    with socket.socket() as probe:
        try:
            probe.bind(("127.0.0.1", port))
        except OSError:
            continue
        print(port)
        break')
cat <<MESSAGE
demo.sh: the window is served by VNC on 127.0.0.1 port $port (display $((port - 5900))). Qt's VNC
server takes no password: every user of this machine can connect to it and see and use the
window while it runs; nobody elsewhere can, unless given a tunnel. Connect with a VNC viewer,
for example:
  vncviewer 127.0.0.1::$port        (Debian: sudo apt-get install tigervnc-viewer)
From another computer, forward the port over SSH first, then connect there to 127.0.0.1::$port:
  ssh -L $port:127.0.0.1:$port $(id -un)@$(hostname)
The board's requests are printed below; type "help" for the board's commands, Ctrl+C to stop.
MESSAGE
export LD_PRELOAD="$PWD/build/demo/libloopback-only.so:libumockdev-preload.so.0${LD_PRELOAD:+:$LD_PRELOAD}"
export QT_QPA_PLATFORM="vnc:size=1024x768:port=$port"
exec "${launcher[@]}"
