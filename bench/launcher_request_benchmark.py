#!/usr/bin/python3
"""Prints what one request costs through the program's own board code under fx2-virtual-board,
with the kernel's default timer slack (50 us) and with the 1 ns the launcher gives its program:
runs of each kind interleaved, so that both see the same machine.

    bench/launcher_request_benchmark.py [--build build/default] [--runs 10] [--reads 500]

Each run starts the launcher with the tests' board_probe, which opens the board and times that
many ReadPort calls; "default" runs first set the probe's own slack back to 50 us.
"""

import argparse
import os
import statistics
import subprocess
import sys

DEFAULT_SLACK_NS = 50_000


def one_run(launcher, probe, reads, slack):
    steps = ([f"slack:{slack}"] if slack else []) + ["open", "mode", f"time:{reads}"]
    result = subprocess.run([launcher, "--", probe, *steps], capture_output=True, text=True,
                            timeout=120, stdin=subprocess.DEVNULL)
    for line in result.stdout.splitlines():
        if line.startswith("time "):
            return int(line.split()[1])
    raise RuntimeError(result.stdout + result.stderr)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", default="build/default")
    parser.add_argument("--runs", type=int, default=10)
    parser.add_argument("--reads", type=int, default=500)
    args = parser.parse_args()
    launcher = os.path.join(args.build, "virtual_board", "fx2-virtual-board")
    probe = os.path.join(args.build, "tests", "virtual_board", "board_probe")
    medians = {"default 50 us": [], "launcher's 1 ns": []}
    for _ in range(args.runs):
        medians["default 50 us"].append(one_run(launcher, probe, args.reads, DEFAULT_SLACK_NS))
        medians["launcher's 1 ns"].append(one_run(launcher, probe, args.reads, None))
    print(f"ReadPort under fx2-virtual-board, {args.runs} runs of {args.reads} reads each, "
          "interleaved; per run the median, then the median of the runs:")
    for name, values in medians.items():
        print(f"  timer slack {name:16} {statistics.median(values):6.0f} us   runs: {values}")
    before = statistics.median(medians["default 50 us"])
    after = statistics.median(medians["launcher's 1 ns"])
    print(f"  ratio default / 1 ns: {before / after:.2f}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
