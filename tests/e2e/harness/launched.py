"""A command run by the installed fx2-virtual-board with no window: its output and the board's
log as they come, lines typed into the launcher's terminal, and its end, each with a bound."""

import os
import re
import subprocess

from . import board_log, bounded
from .program import OutputCollector, installed_program

# What the launcher prints about the board, beside the command's own lines.
_LOG_LINE = re.compile(r"^(request \d+: |port A pins changed |unplugged |plugged )")


class LaunchedCommand:
    def __init__(self, board_options, command, env=None):
        launcher = installed_program("fx2-virtual-board")
        self.process = bounded.start_in_own_group(
            [launcher, *board_options, "--", *command], env=env, stdin=subprocess.PIPE,
            stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, bufsize=1)
        self.stdout = OutputCollector(self.process.stdout)
        self.stderr = OutputCollector(self.process.stderr)

    def requests(self):
        return board_log.requests(self.stdout.lines())

    def output(self):
        """The command's own lines, without the board's log."""
        return [line for line in self.stdout.lines() if not _LOG_LINE.match(line)]

    def wait_for(self, predicate, what, timeout=10.0):
        return bounded.wait_until(predicate, timeout, what, interval=0.01)

    def type(self, line):
        """One line into the launcher's terminal, as a person types it."""
        self.process.stdin.write(line + "\n")
        self.process.stdin.flush()

    def finish(self, timeout=20.0):
        """The exit status, once the command (and so the launcher) has ended."""
        try:
            status = self.process.wait(timeout=timeout)
        finally:
            bounded.stop_group(self.process)
            self.stdout.finish()
            self.stderr.finish()
            for stream in (self.process.stdin, self.process.stdout, self.process.stderr):
                stream.close()
        return status


def line_names_env(folder, text):
    """The environment with the configuration folder in folder, holding text as lines.conf."""
    os.makedirs(os.path.join(folder, "fx2-control"), exist_ok=True)
    with open(os.path.join(folder, "fx2-control", "lines.conf"), "w") as names:
        names.write(text)
    return dict(os.environ, XDG_CONFIG_HOME=folder)
