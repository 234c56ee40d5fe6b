"""The base of every end-to-end test: one private desktop per test file, a fresh run of the
installed program under fx2-virtual-board for each test, and nothing left running afterwards."""

import atexit
import os
import re
import signal
import sys
import unittest

from . import board_log, bounded
from .control_window import ControlWindow
from .desktop import DesktopSession
from .program import ProgramUnderTest, installed_program

_desktop = None

# The window's entry fields, in the order ControlWindow finds them.
PB_FIELD, PD_FIELD = 0, 1


def shared_desktop():
    global _desktop
    if _desktop is None:
        _desktop = DesktopSession().start()
        atexit.register(stop_shared_desktop)
    return _desktop


def stop_shared_desktop():
    global _desktop
    if _desktop is not None:
        stubborn = _desktop.stop()
        _desktop = None
        if stubborn:
            print(f"could not stop: {stubborn}", file=sys.stderr)


# A runner stopped by SIGTERM still takes its desktop down.
signal.signal(signal.SIGTERM, lambda *_: sys.exit(128 + signal.SIGTERM))


class WindowTestCase(unittest.TestCase):
    def setUp(self):
        self.desktop = shared_desktop()
        self.program = None
        self._shot = 0

    def tearDown(self):
        if self.program is not None:
            if self.program.process.poll() is None:
                self.snapshot("at-end")
            self.assertTrue(self.program.stop(), "something the program started is still running")

    def launch(self, *board_options):
        """Starts the installed fx2-control through the installed fx2-virtual-board."""
        args = [installed_program("fx2-virtual-board"), *board_options]
        self.program = ProgramUnderTest(self.desktop, args)
        self.window = ControlWindow(self.desktop, self.program.application())
        self.window.fields()  # the window is up and laid out
        self.snapshot("started")
        return self.window

    def snapshot(self, state):
        """Saves the screen under a name that says which test and which state it shows."""
        self._shot += 1
        test_name = re.sub(r"[^A-Za-z0-9_.-]", "_", self.id().split(".", 1)[-1])
        directory = os.environ.get("FX2_E2E_SCREENSHOTS", "e2e-screenshots")
        self.desktop.screenshot(os.path.join(directory, f"{test_name}-{self._shot:02d}-{state}.png"))

    def board_requests(self):
        return board_log.requests(self.program.stdout.lines())

    def wait_board_requests(self, count, timeout=5.0):
        return bounded.wait_until(lambda: len(self.board_requests()) >= count and
                                  self.board_requests(), timeout,
                                  f"{count} requests in the board's log "
                                  f"(log so far: {self.program.stdout.lines()})")

    def expect_message(self, expected, state, timeout=5.0):
        """Waits for a message box, checks its text, saves a screenshot and presses OK."""
        text = self.window.read_message(timeout)
        self.snapshot(state)
        self.assertEqual(text, expected)
        self.window.dismiss_message()

    def open_board(self):
        self.window.press("OpenUSB")
        self.expect_message("オープン完了", "open-done")

    def transfer(self, pb, pd):
        """Types the two values, presses the transfer button and returns the two requests the
        board receives for it."""
        before = len(self.board_requests())
        self.window.type_into(PB_FIELD, pb)
        self.window.type_into(PD_FIELD, pd)
        self.window.wait_field_text(PD_FIELD, pd)
        self.window.press("転送")
        return self.wait_board_requests(before + 2)[before:]

    def stderr_lines(self):
        return self.program.stderr.lines()


def main():
    unittest.main(verbosity=2)
