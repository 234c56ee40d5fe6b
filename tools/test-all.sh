#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine, builds fx2-control with warnings as errors and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."

tools/setup-debian.sh
cmake --preset default
cmake --build --preset default
ctest --preset default
tools/run-fuzz.sh
