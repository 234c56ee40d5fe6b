#!/usr/bin/python3
"""Prints what one request costs through the real kernel beside the umockdev testbed: boots the
tests' guest (tests/vm) once and, in it, times ReadPort through the program's own board code
three ways, taking turns: the umockdev testbed, the kernel's dummy_hcd (the board on gadgetfs),
and usbip over the loopback. For scale it also times the umockdev path on this machine itself.

    bench/kernel_request_benchmark.py [--build build/default]

The guest runs under qemu's TCG (no KVM here), so its figures compare with each other, not with
this machine's own. Needs root (the guest's kernel modules) and what the vm tests need."""

import argparse
import pathlib
import statistics
import subprocess
import sys
import tempfile

SOURCE = pathlib.Path(__file__).resolve().parents[1]


def host_umockdev(build):
    values = []
    for _ in range(5):
        result = subprocess.run(
            [str(build / "stage" / "bin" / "fx2-virtual-board"), "--",
             str(build / "tests" / "virtual_board" / "board_probe"), "open", "mode", "time:300"],
            capture_output=True, text=True, timeout=120, stdin=subprocess.DEVNULL)
        values += [int(line.split()[1]) for line in result.stdout.splitlines()
                   if line.startswith("time ")]
    return values


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", default="build/default")
    args = parser.parse_args()
    build = pathlib.Path(args.build).resolve()
    subprocess.run(["cmake", "--install", str(build), "--prefix", str(build / "stage")],
                   check=True, stdout=subprocess.DEVNULL)
    with tempfile.TemporaryDirectory() as results:
        guest = subprocess.run(
            ["/usr/bin/python3", str(SOURCE / "tests" / "vm" / "run_vm_stage.py"), "--benchmark",
             "--results", results, "--source", str(SOURCE), "--build", str(build),
             "--stage", str(build / "stage"),
             "--window-test", str(build / "tests" / "vm" / "window_on_kernel_board_test"),
             "--board-probe", str(build / "tests" / "virtual_board" / "board_probe")],
            capture_output=True, text=True)
        figures = pathlib.Path(results) / "benchmark.txt"
        if not figures.exists():
            sys.stderr.write(guest.stdout + guest.stderr)
            return 1
        print(figures.read_text(), end="")
    host = host_umockdev(build)
    print(f"On this machine itself (no emulation), the umockdev testbed: "
          f"{statistics.median(host):.0f} us   runs: {host}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
