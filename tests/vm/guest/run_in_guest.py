"""Runs the guest tests, each within its time limit, and leaves NAME.result ("PASS|FAIL
SECONDS") and NAME.log (what it printed) in the folder shared with the host."""

import contextlib
import importlib
import io
import os
import pathlib
import signal
import subprocess
import sys
import time
import traceback

HERE = pathlib.Path(__file__).resolve().parent
sys.path.insert(0, str(HERE))

from guest_board import RESULTS, SETTINGS, STAGE  # noqa: E402

# In the order they run; each module lists (name, function, seconds allowed).
MODULES = ["tests_enumeration", "tests_fx2ctl", "tests_faults", "tests_usbtest", "tests_usbip",
           "tests_blank", "tests_eeprom", "tests_flashed", "tests_library", "tests_requests",
           "tests_gpio"]


class TimeLimit(Exception):
    pass


def on_alarm(*_):
    raise TimeLimit()


def run_one(name, function, limit):
    output = io.StringIO()
    started = time.monotonic()
    verdict = "PASS"
    signal.signal(signal.SIGALRM, on_alarm)
    signal.alarm(limit)
    try:
        with contextlib.redirect_stdout(output):
            function()
    except TimeLimit:
        verdict = "FAIL"
        output.write(f"\nFAILED: not finished within its time limit of {limit} s\n")
    except Exception:  # noqa: BLE001 - every failure is reported the same way
        verdict = "FAIL"
        output.write("\nFAILED:\n" + traceback.format_exc())
    finally:
        signal.alarm(0)
    took = time.monotonic() - started
    (RESULTS / f"{name}.log").write_text(output.getvalue())
    (RESULTS / f"{name}.result").write_text(f"{verdict} {took:.2f}\n")
    print(f"fx2vm: {verdict} {name} ({took:.1f} s)", flush=True)


def run_script(script):
    """tests/vm/run-in-guest: the build's programs on PATH, fx2-gpio loaded, SCRIPT as root;
    its output and exit status go back to the host."""
    env = dict(os.environ)
    env["PATH"] = f"{STAGE / 'bin'}:{env.get('PATH', '/usr/sbin:/usr/bin:/sbin:/bin')}"
    with open(RESULTS / "script.out", "wb") as out:
        loaded = 0
        if SETTINGS.get("module"):
            for command in (["modprobe", "usbcore"], ["insmod", SETTINGS["module"]]):
                loaded = loaded or subprocess.run(command, stdout=out, stderr=out).returncode
        if loaded:
            status = 125
        else:
            command = [script] if os.access(script, os.X_OK) else ["/bin/sh", script]
            status = subprocess.run(command, stdin=subprocess.DEVNULL, stdout=out,
                                    stderr=subprocess.STDOUT, env=env,
                                    cwd=SETTINGS.get("cwd") or "/").returncode
    (RESULTS / "script.status").write_text(f"{status}\n")


def main():
    if SETTINGS.get("benchmark"):
        import guest_benchmark  # noqa: PLC0415 - only for this run
        with contextlib.redirect_stdout(io.StringIO()):
            guest_benchmark.main()
        for line in (RESULTS / "benchmark.txt").read_text().splitlines():
            print("fx2vm: " + line, flush=True)
        (RESULTS / "finished").write_text("")
        return
    if SETTINGS.get("script"):
        run_script(SETTINGS["script"])
        (RESULTS / "finished").write_text("")
        return
    only = set(SETTINGS.get("only") or [])
    for module_name in MODULES:
        module = importlib.import_module(module_name)
        for name, function, limit in module.TESTS:
            if not only or name in only:
                run_one(name, function, limit)
    (RESULTS / "finished").write_text("")


if __name__ == "__main__":
    main()
