"""Boots Debian's kernel in qemu (TCG: no KVM needed) with this machine's root shared read-only
over 9p, runs the guest tests there once (tests/vm/guest/), and leaves each test's result in the
results folder for the ctest entries that report them.

It fails, never passes, when qemu, the firmware qemu boots from or the kernel package cannot be
had, and when the guest does not finish within the time limit. qemu exits 0 at power-off
whatever happened inside, so only the results the guest wrote count."""

import argparse
import json
import os
import pathlib
import shutil
import subprocess
import sys
import threading
import time

HERE = pathlib.Path(__file__).resolve().parent
sys.path.insert(0, str(HERE))

import guest_initramfs  # noqa: E402
import guest_kernel  # noqa: E402

QEMU = "qemu-system-x86_64"
# qboot starts the uncompressed kernel's PVH entry at once; SeaBIOS with the bzImage costs ~3 s.
QBOOT = "/usr/share/qemu/qboot.rom"


def qemu_command(kernel, initramfs, results, append):
    return [
        QEMU, "-machine", "q35", "-accel", "tcg,tb-size=128", "-smp", "1", "-m", "1024",
        "-nographic", "-no-reboot", "-nic", "none", "-bios", QBOOT,
        "-kernel", str(kernel.vmlinux), "-initrd", str(initramfs), "-append", append,
        "-virtfs", "local,path=/,mount_tag=hostroot,security_model=none,readonly=on,"
                   "multidevs=remap",
        "-virtfs", f"local,path={results},mount_tag=results,security_model=none",
    ]


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--results", required=True, type=pathlib.Path)
    parser.add_argument("--time-limit", type=float, default=360.0,
                        help="seconds the guest may run before it is ended")
    parser.add_argument("--console-log", type=pathlib.Path,
                        help="where the guest's console goes (default RESULTS/console.log)")
    parser.add_argument("--source", required=True, help="the source tree")
    parser.add_argument("--build", required=True, help="the build tree")
    parser.add_argument("--stage", required=True, help="the build installed into a folder")
    parser.add_argument("--python-dir", default="",
                        help="where the Python module sits in the stage, relative to it")
    parser.add_argument("--window-test", default="",
                        help="the window's test against a board on the kernel's USB stack")
    parser.add_argument("--board-probe", default="",
                        help="with --benchmark: the program that times requests")
    parser.add_argument("--benchmark", action="store_true",
                        help="time a request three ways in the guest instead of the tests")
    parser.add_argument("--only", default="", help="run only the guest tests named (a,b,...)")
    parser.add_argument("--module", default="",
                        help="the fx2-gpio module built for the guest's kernel")
    parser.add_argument("--script", default="",
                        help="run this script as root in the guest instead of the tests")
    args = parser.parse_args()
    started = time.monotonic()

    for program, package in [(QEMU, "qemu-system-x86"), ("cpio", "cpio"), ("modprobe", "kmod")]:
        if not shutil.which(program):
            print(f"FAILED: {program} is missing (Debian's {package}; tools/setup-debian.sh "
                  f"installs it): the tests in a real kernel cannot run", file=sys.stderr)
            return 1
    if not os.path.exists(QBOOT):
        print(f"FAILED: {QBOOT} is missing (Debian's qemu-system-data)", file=sys.stderr)
        return 1
    try:
        kernel = guest_kernel.prepare(log=lambda line: print(line, flush=True))
    except (guest_kernel.KernelUnavailable, subprocess.CalledProcessError, OSError) as error:
        print(f"FAILED: the guest's kernel cannot be had: {error}", file=sys.stderr)
        return 1

    results = args.results.resolve()
    shutil.rmtree(results, ignore_errors=True)
    results.mkdir(parents=True)
    # What the guest needs to know, in the folder it shares with the host.
    (results / "settings.json").write_text(json.dumps({
        "source": str(pathlib.Path(args.source).resolve()),
        "build": str(pathlib.Path(args.build).resolve()),
        "stage": str(pathlib.Path(args.stage).resolve()),
        "python_dir": args.python_dir,
        "window_test": str(pathlib.Path(args.window_test).resolve()) if args.window_test else "",
        "only": [name for name in args.only.split(",") if name],
        "benchmark": args.benchmark,
        "board_probe": str(pathlib.Path(args.board_probe).resolve()) if args.board_probe else "",
        "module": str(pathlib.Path(args.module).resolve()) if args.module else "",
        "script": str(pathlib.Path(args.script).resolve()) if args.script else "",
        "cwd": os.getcwd(),
    }))
    initramfs = results / "initramfs.cpio"
    guest_initramfs.build(kernel, HERE / "guest" / "init", initramfs)
    prepared = time.monotonic()

    append = " ".join([
        "console=ttyS0", "quiet", "loglevel=3", "panic=-1", "8250.nr_uarts=1",
        f"fx2vm.stage={HERE / 'guest' / 'stage.sh'}", f"fx2vm.modules={kernel.modules}",
    ])
    console_log = args.console_log or results / "console.log"
    with open(console_log, "wb") as console:
        qemu = subprocess.Popen(qemu_command(kernel, initramfs, results, append),
                                stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                stderr=subprocess.STDOUT)

        def copy_console():
            for line in qemu.stdout:
                console.write(line)
                console.flush()
                if line.startswith(b"fx2vm"):
                    sys.stdout.write(line.decode(errors="replace"))
                    sys.stdout.flush()

        copier = threading.Thread(target=copy_console)
        copier.start()
        try:
            qemu.wait(timeout=args.time_limit)
            timed_out = False
        except subprocess.TimeoutExpired:
            qemu.kill()
            qemu.wait()
            timed_out = True
        copier.join()
    finished = time.monotonic()
    print(f"fx2vm: kernel and initramfs ready in {prepared - started:.1f} s, guest ran "
          f"{finished - prepared:.1f} s, {finished - started:.1f} s in all")
    if timed_out:
        print(f"FAILED: the guest did not finish within {args.time_limit:.0f} s and was ended; "
              f"its console is in {console_log}", file=sys.stderr)
        return 1
    if not (results / "finished").exists():
        print(f"FAILED: the guest stopped before it finished its tests (qemu exit "
              f"{qemu.returncode}); its console is in {console_log}:", file=sys.stderr)
        sys.stderr.write(console_log.read_text(errors="replace")[-3000:])
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
