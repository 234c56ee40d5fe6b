"""What the window shows when the board is missing, refuses, stalls, never answers or goes away."""

import time

from harness import board_log
from harness.window_test_case import WindowTestCase, main

# The driver bounds each request by its own timeout (1 s); the window must be back well before
# a person would think it hung.
DRIVER_TIMEOUT = 1.0
SLACK = 2.0


class BoardFaults(WindowTestCase):
    def reason(self):
        """The one line the program wrote on stderr to say why the last request failed."""
        reasons = [line for line in self.stderr_lines() if line.startswith("fx2-control:")]
        self.assertTrue(reasons, f"no reason on stderr: {self.stderr_lines()}")
        return reasons[-1]

    def test_no_board(self):
        self.launch("--no-board")
        self.window.press("OpenUSB")
        self.expect_message("ボードが見つかりません", "no-board")
        self.assertEqual(self.board_requests(), [])
        self.assertIn("no board attached", self.reason())

    def test_permission_denied_says_so_on_stderr(self):
        self.launch("--deny-permission")
        self.window.press("OpenUSB")
        self.expect_message("ボードが見つかりません", "permission-denied")
        self.assertIn("permission", self.reason())

    def test_stalled_mode_request(self):
        self.launch("--fault", "1:stall")
        self.window.press("OpenUSB")
        self.expect_message("動作モード設定ができませんでした", "mode-stalled")
        self.assertEqual(self.wait_board_requests(1)[0].outcome, board_log.STALL)
        # The board stays open after a failed mode request: the next request gets through.
        self.window.press("PA Read")
        self.expect_message("0000", "read-after-stall")

    def test_board_that_never_answers_gives_the_window_back_within_the_timeout(self):
        self.launch("--port-a", "5A", "--fault", "2:no-answer")
        self.open_board()
        started = time.monotonic()
        self.window.press("PA Read")
        self.expect_message("FFFFFFFF", "no-answer", timeout=DRIVER_TIMEOUT + SLACK)
        self.assertLess(time.monotonic() - started, DRIVER_TIMEOUT + SLACK)
        self.assertIn("did not answer", self.reason())
        self.assertEqual(self.wait_board_requests(2)[1].outcome, board_log.NO_ANSWER)
        self.window.press("PA Read")
        self.expect_message("005A", "answers-again")

    def test_unplug_and_plug_again_from_the_terminal(self):
        self.launch("--port-a", "A5")
        self.open_board()
        self.program.send("unplug")
        self.window.press("PA Read")
        self.expect_message("FFFFFFFF", "unplugged")
        self.assertIn("unplugged", self.reason())

        self.program.send("plug")
        self.window.press("CloseUSB")
        self.window.read_message()
        self.window.dismiss_message()
        self.open_board()
        self.window.press("PA Read")
        self.expect_message("00A5", "plugged-again")

    def test_unplug_after_the_first_request(self):
        self.launch("--unplug-after", "1")
        self.open_board()
        self.window.press("PA Read")
        self.expect_message("FFFFFFFF", "unplugged-after-1")


if __name__ == "__main__":
    main()
