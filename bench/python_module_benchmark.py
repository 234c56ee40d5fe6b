#!/usr/bin/python3
"""Prints what fx2control costs against pyusb, the module a bench script would otherwise use:

- a read: b.read('A') against dev.ctrl_transfer(0xC0, 3, 0, 0, 2), the same request, in one
  process on the same emulated board under fx2-virtual-board, in runs that take turns;
- the import: `import fx2control` against `import usb.core`, each in a fresh interpreter,
  taking turns;
- what the import adds to an interpreter: `python3 -c "import fx2control"` against
  `python3 -c pass` as whole processes, in pairs whose order swaps, and the median of the pairs'
  differences (--bare-pairs; alone with --import-only, which needs no pyusb).

    bench/python_module_benchmark.py [--stage build/release/stage] [--runs 15] [--reads 500]
                                     [--imports 40] [--bare-pairs 200] [--import-only]

The stage is an install of the project (cmake --install BUILD --prefix STAGE): the benchmark
runs the installed launcher and imports the installed module. Needs python3-usb.
"""

import argparse
import builtins
import functools
import glob
import os
import statistics
import subprocess
import sys
import time

PYTHON = "/usr/bin/python3"
USB_ID = (0x04B4, 0x8613)


def inside_launcher(runs, reads):
    """Runs as the launcher's command: both modules on the one board, run for run in turn. Prints
    on standard error, as the launcher's standard output carries the board's log."""
    import fx2control
    import usb.core

    board = fx2control.open()
    device = usb.core.find(idVendor=USB_ID[0], idProduct=USB_ID[1])
    if device is None:
        raise SystemExit("pyusb finds no board")
    assert list(device.ctrl_transfer(0xC0, 3, 0, 0, 2)) == [board.read("A"), 0]

    # Each read timed on its own and the run's median taken: on a shared machine a run's mean
    # follows whatever else ran meanwhile.
    def median_read(read):
        times = []
        clock = time.perf_counter_ns
        for _ in range(reads):
            started = clock()
            read()
            times.append(clock() - started)
        return statistics.median(times) / 1000

    def time_fx2control():
        return median_read(lambda: board.read("A"))

    def time_pyusb():
        return median_read(lambda: device.ctrl_transfer(0xC0, 3, 0, 0, 2))

    per_read = {"fx2control": [], "pyusb": []}
    for run in range(runs):
        order = [("fx2control", time_fx2control), ("pyusb", time_pyusb)]
        for name, timed in order if run % 2 == 0 else reversed(order):
            per_read[name].append(timed())
    ratios = [ours / theirs for ours, theirs in zip(per_read["fx2control"], per_read["pyusb"])]
    print = functools.partial(builtins.print, file=sys.stderr)
    print(f"read, {runs} runs of {reads} reads each, in turn (median read of each run):")
    for name, values in per_read.items():
        print(f"  {name:10} median {statistics.median(values):6.1f} us   "
              f"runs {min(values):.1f} to {max(values):.1f} us")
    print(f"  fx2control / pyusb per run: median {statistics.median(ratios):.3f}, "
          f"{min(ratios):.3f} to {max(ratios):.3f}   (target <= 1.05)")
    board.close()
    usb.util.dispose_resources(device)


def import_times(module_dir, imports):
    """Seconds each import takes in a fresh interpreter, and each interpreter's whole run."""
    env = dict(os.environ, PYTHONPATH=module_dir)
    measured = {"fx2control": [], "usb.core": []}
    whole = {"fx2control": [], "usb.core": []}
    for turn in range(imports):
        names = ["fx2control", "usb.core"]
        for name in names if turn % 2 == 0 else reversed(names):
            code = (f"import time; t = time.perf_counter(); import {name}; "
                    "print(time.perf_counter() - t)")
            started = time.perf_counter()
            result = subprocess.run([PYTHON, "-c", code], env=env, capture_output=True, text=True,
                                    check=True)
            whole[name].append(time.perf_counter() - started)
            measured[name].append(float(result.stdout))
    print(f"import, {imports} fresh interpreters each, in turn (medians):")
    for name in measured:
        print(f"  import {name:10} {statistics.median(measured[name]) * 1000:6.2f} ms   "
              f"whole interpreter {statistics.median(whole[name]) * 1000:6.1f} ms")
    ratio = statistics.median(measured["fx2control"]) / statistics.median(measured["usb.core"])
    print(f"  import fx2control / import usb.core: {ratio:.3f}   (target <= 1.2)")


def import_over_bare(module_dir, pairs):
    """What `import fx2control` adds to a whole interpreter's run, against one that imports
    nothing: the pairs' order swaps, so that neither always runs on a machine the other has just
    warmed."""
    env = dict(os.environ, PYTHONPATH=module_dir)
    commands = {"import fx2control": [PYTHON, "-c", "import fx2control"],
                "pass": [PYTHON, "-c", "pass"]}
    whole = {name: [] for name in commands}
    for pair in range(pairs):
        names = list(commands)
        for name in names if pair % 2 == 0 else reversed(names):
            started = time.perf_counter()
            subprocess.run(commands[name], env=env, check=True, stdin=subprocess.DEVNULL)
            whole[name].append(time.perf_counter() - started)
    differences = [ours - bare for ours, bare in zip(whole["import fx2control"], whole["pass"])]
    print(f"a whole interpreter, {pairs} pairs in turn, the order swapped each pair (medians):")
    for name, values in whole.items():
        print(f"  python3 -c {name!r:22} {statistics.median(values) * 1000:6.2f} ms")
    print(f"  import fx2control over a bare interpreter: "
          f"{statistics.median(differences) * 1000:.2f} ms, median of the pairs   "
          "(target <= 0.6 ms)")


def main():
    if len(sys.argv) > 1 and sys.argv[1] == "--inside-launcher":
        inside_launcher(int(sys.argv[2]), int(sys.argv[3]))
        return 0
    parser = argparse.ArgumentParser()
    parser.add_argument("--stage", default="build/release/stage")
    parser.add_argument("--runs", type=int, default=15)
    parser.add_argument("--reads", type=int, default=500)
    parser.add_argument("--imports", type=int, default=40)
    parser.add_argument("--bare-pairs", type=int, default=200)
    parser.add_argument("--import-only", action="store_true")
    args = parser.parse_args()
    found = glob.glob(os.path.join(args.stage, "lib", "python3*", "dist-packages", "fx2control.*"))
    if not found:
        raise SystemExit(f"no fx2control installed in {args.stage}")
    module_dir = os.path.dirname(os.path.abspath(found[0]))
    if args.import_only:
        import_over_bare(module_dir, args.bare_pairs)
        return 0
    launcher = os.path.join(args.stage, "bin", "fx2-virtual-board")
    subprocess.run([launcher, "--port-a", "5A", "--", PYTHON, os.path.abspath(__file__),
                    "--inside-launcher", str(args.runs), str(args.reads)],
                   env=dict(os.environ, PYTHONPATH=module_dir), check=True,
                   stdout=subprocess.DEVNULL, stdin=subprocess.DEVNULL)
    import_times(module_dir, args.imports)
    import_over_bare(module_dir, args.bare_pairs)
    return 0


if __name__ == "__main__":
    sys.exit(main())
