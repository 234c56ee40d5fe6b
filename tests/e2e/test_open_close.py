"""Opening and closing the board from the real window, seen on the wire and on the screen."""

from harness import board_log
from harness.window_test_case import WindowTestCase, main

MODE_WORD = 0x0954


class OpenAndClose(WindowTestCase):
    def test_open_sends_the_mode_word_then_close_reports_done(self):
        self.launch()
        self.assertEqual(self.board_requests(), [], "the board is not touched before OpenUSB")

        self.open_board()
        [mode] = self.wait_board_requests(1)
        self.assertEqual((mode.code, mode.value, mode.index),
                         (board_log.MODE_REQUEST, MODE_WORD, 0))
        self.assertEqual(mode.outcome, "54 09")

        self.window.press("CloseUSB")
        self.expect_message("クローズ完了", "close-done")
        self.assertEqual(len(self.board_requests()), 1, "closing sends no request")

    def test_open_twice_sends_the_mode_word_again(self):
        self.launch()
        self.open_board()
        self.open_board()
        self.assertEqual([request.value for request in self.wait_board_requests(2)],
                         [MODE_WORD, MODE_WORD])

    def test_closing_the_window_with_the_board_open_exits_quietly(self):
        self.launch()
        self.open_board()
        self.window.close_window()
        self.assertEqual(self.program.wait_exit(timeout=10), 0,
                         "the launcher returns the program's exit status")
        self.assertEqual(self.window.alert(), None)
        self.assertEqual([line for line in self.stderr_lines() if "fx2-control" in line], [],
                         "a clean close writes no reason to stderr")


if __name__ == "__main__":
    main()
