"""Runs the program under test in the private desktop and collects what it prints."""

import os
import subprocess
import threading

from . import accessibility, bounded

START_TIMEOUT = 15.0


def descendant_pids(pid):
    found = [pid]
    for parent in found:
        try:
            with open(f"/proc/{parent}/task/{parent}/children") as listing:
                found.extend(int(child) for child in listing.read().split())
        except OSError:
            continue
    return found


class OutputCollector:
    """Keeps every line a pipe delivers, read on a thread of its own so the pipe never fills."""

    def __init__(self, stream):
        self._lines = []
        self._lock = threading.Lock()
        self._thread = threading.Thread(target=self._read, args=(stream,), daemon=True)
        self._thread.start()

    def _read(self, stream):
        for line in stream:
            with self._lock:
                self._lines.append(line.rstrip("\n"))

    def lines(self):
        with self._lock:
            return list(self._lines)

    def finish(self, timeout=2.0):
        self._thread.join(timeout)


class ProgramUnderTest:
    def __init__(self, desktop, args):
        self.desktop = desktop
        self.process = bounded.start_in_own_group(
            args, env=desktop.env, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
            stderr=subprocess.PIPE, text=True, bufsize=1)
        self.stdout = OutputCollector(self.process.stdout)
        self.stderr = OutputCollector(self.process.stderr)

    def application(self, timeout=START_TIMEOUT):
        """The accessible application of the program (started by the launcher, so a child)."""
        def find():
            if self.process.poll() is not None:
                raise AssertionError(
                    f"exited with {self.process.returncode} before its window appeared; "
                    f"stderr: {self.stderr.lines()}")
            return accessibility.application_of(descendant_pids(self.process.pid))
        return bounded.wait_until(find, timeout, "the program's window on the accessibility bus")

    def send(self, line):
        """Types one line into the program's terminal."""
        self.process.stdin.write(line + "\n")
        self.process.stdin.flush()

    def wait_exit(self, timeout):
        try:
            return self.process.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            raise AssertionError(f"still running {timeout:.1f} s after it should have exited")

    def stop(self):
        """Ends the program and whatever it started; returns True if nothing is left running."""
        try:
            self.process.stdin.close()
        except OSError:
            pass
        gone = bounded.stop_group(self.process)
        self.stdout.finish()
        self.stderr.finish()
        for stream in (self.process.stdout, self.process.stderr):
            stream.close()
        return gone

    @property
    def pid(self):
        return self.process.pid


def installed_program(name):
    stage = os.environ.get("FX2_STAGE_DIR")
    if not stage:
        raise RuntimeError("FX2_STAGE_DIR is not set: run the end-to-end tests through ctest")
    return os.path.join(stage, "bin", name)
