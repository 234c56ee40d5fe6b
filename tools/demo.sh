#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine, builds fx2-control and starts its window against the virtual
# board, so the program can be tried without a board. Needs a desktop session (DISPLAY).
set -euo pipefail
cd "$(dirname "$0")/.."

tools/setup-debian.sh
cmake --preset default
cmake --build --preset default --target fx2-control fx2-virtual-board
exec build/default/virtual_board/fx2-virtual-board -- build/default/window/fx2-control "$@"
