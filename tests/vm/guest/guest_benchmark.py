"""A request's round trip in the guest, three ways in one run: the umockdev testbed
(fx2-virtual-board), the kernel's dummy_hcd (the --gadget job), and usbip over the loopback on
top of it. Each way runs board_probe, which times ReadPort through the program's own board
code; the ways take turns, so that all see the same machine. Writes benchmark.txt."""

import os
import statistics
import subprocess

from guest_board import RESULTS, SETTINGS, STAGE
from tests_usbip import board_over_usbip

RUNS = 5
READS = 300


def probe_median(command, environment=None):
    env = dict(os.environ, **(environment or {}))
    result = subprocess.run(command + ["open", "mode", f"time:{READS}"], capture_output=True,
                            text=True, timeout=120, env=env, stdin=subprocess.DEVNULL)
    for line in result.stdout.splitlines():
        if line.startswith("time "):
            return int(line.split()[1])
    raise RuntimeError(result.stdout + result.stderr)


def main():
    probe = SETTINGS["board_probe"]
    launcher = str(STAGE / "bin" / "fx2-virtual-board")
    medians = {"umockdev testbed": [], "kernel, dummy_hcd": [], "kernel, usbip over loopback": []}
    for _ in range(RUNS):
        medians["umockdev testbed"].append(probe_median([launcher, "--", probe]))
        with board_over_usbip("--port-a", "5A") as (_, exported, imported):
            medians["kernel, dummy_hcd"].append(
                probe_median([probe], {"FX2_CONTROL_BOARD": exported}))
            medians["kernel, usbip over loopback"].append(
                probe_median([probe], {"FX2_CONTROL_BOARD": imported.name}))
    lines = [f"ReadPort through the program's board code in the guest (qemu TCG, one vCPU), "
             f"{RUNS} runs of {READS} reads each way, taking turns; per run the median:"]
    for way, values in medians.items():
        lines.append(f"  {way:28} {statistics.median(values):6.0f} us   runs: {values}")
    text = "\n".join(lines) + "\n"
    (RESULTS / "benchmark.txt").write_text(text)
    print(text, end="")
