#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine, builds fx2-control with warnings as errors and runs every
# test, the Debian package's round trip included. Run it as yourself: it calls sudo for apt only.
set -euo pipefail
cd "$(dirname "$0")/.."

tools/refuse-sudo.sh test-all.sh
tools/setup-debian.sh
tools/check-format.sh
cmake --preset default
cmake --build --preset default
# The library, fx2ctl and the launcher build without the window, and Qt out of reach.
cmake --preset no-window
cmake --build --preset no-window
# The fuzzer and the package's round trip run first, so that the test summary closes the output.
tools/run-fuzz.sh
tools/check-debian-package.sh
ctest --preset default
# The same tests again under the sanitizers: memory errors, leaks and undefined behaviour, then
# data races. The tests in a real kernel (label vm) run once, above: the guest runs the plain
# build's programs.
for preset in asan tsan; do
  cmake --preset "$preset"
  cmake --build --preset "$preset"
  ctest --preset "$preset" --label-exclude vm
done
