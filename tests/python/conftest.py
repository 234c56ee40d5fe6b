"""Runs Python scripts that import the installed fx2control, each as the command of the installed
fx2-virtual-board, and reads back what they printed and the requests the board received."""

import json
import os
import subprocess
import sys
import textwrap
import threading
from dataclasses import dataclass
from pathlib import Path

import pytest

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "e2e"))
from harness import board_log, bounded  # noqa: E402

PYTHON = "/usr/bin/python3"
RUN_TIMEOUT = 60


def stage():
    directory = os.environ.get("FX2_STAGE_DIR")
    if not directory:
        pytest.exit("FX2_STAGE_DIR is not set: run the Python tests through ctest", returncode=2)
    return Path(directory)


def module_dir():
    """Where the module is installed in the stage."""
    return stage() / os.environ["FX2_PYTHON_DIR"]


def launcher():
    return str(stage() / "bin" / "fx2-virtual-board")


def firmware_image():
    return stage() / "share" / "fx2-control" / "fx2-control-firmware.ihx"


def script_environment(**extra):
    env = {key: value for key, value in os.environ.items()
           if key not in ("FX2_CONTROL_BOARD", "FX2_CONTROL_USB_IDS")}
    env["PYTHONPATH"] = str(module_dir())
    env.update(extra)
    return env


def script_command(script):
    """Debian's python3, unbuffered, so that what the script prints lands among the board's
    log lines in the order it happened."""
    return [PYTHON, "-u", "-c", "import fx2control\n" + textwrap.dedent(script)]


def is_log_line(line):
    # Every line of the board's log ends with the board's state; a script prints none of those.
    return " | mode=" in line


@dataclass
class ScriptRun:
    returncode: int
    lines: list
    stderr: str

    @property
    def printed(self):
        """What the script printed on standard output, in order."""
        return [line for line in self.lines if not is_log_line(line)]

    def result(self):
        """The script's last printed line, read as JSON."""
        return json.loads(self.printed[-1])

    def requests(self, board=None):
        return board_log.requests(self.lines, board=board)

    def wire(self, board=None):
        """(request, index, value) of each of the board's own requests it received, with the
        data stage to the board ("81 00 00") in place of the value where there is one (listing
        the boards reads their strings with standard requests, which are left out)."""
        return [(r.code, r.index, r.sent.hex(" ").upper() if r.sent else r.value)
                for r in self.requests(board) if r.is_vendor]


def run_on_board(script, *options, env=None, timeout=RUN_TIMEOUT):
    """Runs script (import fx2control comes first) under fx2-virtual-board OPTIONS."""
    result = subprocess.run([launcher(), *options, "--", *script_command(script)],
                            capture_output=True, text=True, timeout=timeout,
                            stdin=subprocess.DEVNULL, env=env or script_environment())
    return ScriptRun(result.returncode, result.stdout.splitlines(), result.stderr)


def expect_success(run):
    assert run.returncode == 0, f"the script failed:\n{run.stderr}"
    return run


def expect_each_call_raises(bad_calls, setup, env=None, options=()):
    """Runs setup, then each (call, raised, says) of bad_calls on one board (fx2-virtual-board
    OPTIONS), and checks that each raised its class with those words; returns the run, whose
    wire the caller checks."""
    calls = json.dumps([call for call, _, _ in bad_calls])
    run = expect_success(run_on_board(f"calls = {calls!r}\n" + textwrap.dedent(setup) +
                                      textwrap.dedent("""
        import json
        raised = []
        for call in json.loads(calls):
            try:
                eval(call)
                raised.append(["nothing", ""])
            except Exception as error:
                raised.append([type(error).__name__, str(error)])
        print(json.dumps(raised))
        """), *options, env=env))
    for (call, expected, says), (got, message) in zip(bad_calls, run.result()):
        assert (call, got) == (call, expected)
        assert says in message, f"{call}: {message}"
    return run


class InteractiveRun:
    """A script under the launcher whose terminal the test types into while the script runs."""

    def __init__(self, script, *options, env=None):
        self.process = bounded.start_in_own_group(
            [launcher(), *options, "--", *script_command(script)],
            env=env or script_environment(),
            stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        self.lines = []
        self._arrived = threading.Condition()
        # Read on a thread of its own: the board's log comes fast, and a pipe left unread would
        # make its lines queue up in the launcher.
        self._reader = threading.Thread(target=self._read, daemon=True)
        self._reader.start()

    def _read(self):
        for line in self.process.stdout:
            with self._arrived:
                self.lines.append(line.rstrip("\n"))
                self._arrived.notify_all()

    def wait_for(self, printed, timeout=10.0):
        self.wait_until(lambda lines: printed in lines, f"the script to print {printed!r}",
                        timeout)

    def wait_until(self, seen, what, timeout=10.0):
        """Waits until seen(lines so far), the board's log among them, is true."""
        with self._arrived:
            if not self._arrived.wait_for(lambda: seen(self.lines), timeout):
                raise AssertionError(f"timed out after {timeout:.1f} s waiting for {what}")

    def type(self, line):
        self.process.stdin.write(line + "\n")
        self.process.stdin.flush()

    def finish(self, timeout=10.0):
        self.process.stdin.close()
        self.process.wait(timeout=timeout)
        self._reader.join(timeout)
        with self._arrived:
            return ScriptRun(self.process.returncode, list(self.lines),
                             self.process.stderr.read())

    def stop(self):
        bounded.stop_group(self.process)


@pytest.fixture
def interactive():
    started = []

    def start(script, *options, env=None):
        run = InteractiveRun(script, *options, env=env)
        started.append(run)
        return run

    yield start
    for run in started:
        run.stop()


# How a test sees that a board was closed, since closing sends nothing: the device files the
# script's process holds open.
OPEN_DEVICE_FILES = """
    import os
    def open_device_files():
        count = 0
        for fd in os.listdir("/proc/self/fd"):
            try:
                count += "/dev/bus/usb/" in os.readlink(f"/proc/self/fd/{fd}")
            except OSError:
                pass
        return count
    before = open_device_files()
    """


READ = board_log.READ_PORT_REQUEST
WRITE = board_log.WRITE_PORT_REQUEST
MODE = board_log.MODE_REQUEST
FEATURES = board_log.FEATURES_REQUEST
CHANGE = board_log.CHANGE_PINS_REQUEST
DIRECTIONS = board_log.SET_DIRECTIONS_REQUEST
STATE = board_log.READ_STATE_REQUEST
STALL = board_log.STALL
NO_ANSWER = board_log.NO_ANSWER
