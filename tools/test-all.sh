#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine, builds fx2-control with warnings as errors and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."

tools/setup-debian.sh
tools/check-format.sh
cmake --preset default
cmake --build --preset default
# The fuzzer runs first so that the test summary closes the output.
tools/run-fuzz.sh
ctest --preset default
