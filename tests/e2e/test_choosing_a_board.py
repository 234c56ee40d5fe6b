"""Two boards on one bus: the installed fx2ctl lists them and drives the one a script chooses, and
the installed window, started with --board, works on the second board and leaves the first alone;
both under the installed fx2-virtual-board --boards 2."""

import subprocess
import unittest

from harness import board_log
from harness.program import installed_program
from harness.window_test_case import WindowTestCase, main

RUN_TIMEOUT = 30
BOARD_REQUESTS = (board_log.MODE_REQUEST, board_log.WRITE_PORT_REQUEST, board_log.READ_PORT_REQUEST)


def board_requests(log, board):
    """The board's own requests; list's GET_DESCRIPTOR requests for the product string are not."""
    return [(r.code, r.index, r.value) for r in board_log.requests(log, board=board)
            if r.code in BOARD_REQUESTS]


class Fx2ctlChoosesABoard(unittest.TestCase):
    def test_lists_both_boards_and_drives_the_one_chosen_by_path_or_index(self):
        fx2ctl = installed_program("fx2ctl")
        script = (f"{fx2ctl} list && "
                  f"{fx2ctl} --board 1-2 write B 0x1F && "
                  f"{fx2ctl} --board 1 read B && "
                  f"FX2_CONTROL_BOARD=1-1 {fx2ctl} --json read B && "
                  f"{fx2ctl} --board 1-3 read A; echo \"no such board: $?\"")
        result = subprocess.run(
            [installed_program("fx2-virtual-board"), "--boards", "2", "--", "sh", "-c", script],
            capture_output=True, text=True, timeout=RUN_TIMEOUT, stdin=subprocess.DEVNULL)
        self.assertEqual(result.returncode, 0, result.stderr)
        printed = [line for line in result.stdout.splitlines() if not line.startswith("board ")]
        self.assertEqual(printed, ["0  1-1  04b4:8613  fx2-control board",
                                   "1  1-2  04b4:8613  fx2-control board",
                                   "0x1F",
                                   '{"port":"B","value":0}',
                                   "no such board: 1"])
        self.assertIn("no board at 1-3 (2 boards attached: 0 at 1-1, 1 at 1-2)", result.stderr)
        log = result.stdout.splitlines()
        first = board_requests(log, board=1)
        second = board_requests(log, board=2)
        self.assertEqual(second, [(board_log.MODE_REQUEST, 0, 0x0954),
                                  (board_log.WRITE_PORT_REQUEST, 1, 0x1F),
                                  (board_log.MODE_REQUEST, 0, 0x0954),
                                  (board_log.READ_PORT_REQUEST, 1, 0)])
        self.assertEqual(first, [(board_log.MODE_REQUEST, 0, 0x0954),
                                 (board_log.READ_PORT_REQUEST, 1, 0)])


class TheWindowOnTheSecondBoard(WindowTestCase):
    def test_open_and_pa_read_reach_the_board_chosen_with_board(self):
        self.launch("--boards", "2", "--port-a", "5A", "--",
                    installed_program("fx2-control"), "--board", "1-2")
        self.open_board()
        self.program.send("2 a 3C")
        self.window.press("PA Read")
        self.expect_message("003C", "second-board-read")
        log = self.program.stdout.lines()
        self.assertEqual([(r.code, r.index) for r in board_log.requests(log, board=2)],
                         [(board_log.MODE_REQUEST, 0), (board_log.READ_PORT_REQUEST, 0)])
        self.assertEqual(board_log.requests(log, board=1), [], "the first board is not touched")


if __name__ == "__main__":
    main()
