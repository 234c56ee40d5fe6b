#!/usr/bin/python3
"""Prints how long an edge takes from a pin's change to gpiomon's event through the GPIO driver
fx2-gpio, at poll_ms 1, 10 and 50, in the tests' guest (Debian's kernel under qemu's TCG, one
vCPU, the board on the kernel's USB stack): 40 edges each, at a random phase of the period.
Run it in the guest:

    tests/vm/run-in-guest [--build build/default] bench/gpio_edge_latency.py

The time includes the launcher's own path from its terminal to the pin; a request costs ~1 ms
there. Figures, not a test."""

import contextlib
import io
import pathlib
import sys

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[1] / "tests" / "vm" / "guest"))

import tests_gpio  # noqa: E402

steps = io.StringIO()
with contextlib.redirect_stdout(steps):
    tests_gpio.edge_latency_against_the_period()
for line in steps.getvalue().splitlines():
    if line.startswith("poll_ms="):
        print(line)
