"""The window against the real firmware: the installed image runs in a simulated chip behind the
virtual board, so open, transfer and PA Read reach the firmware's own request handling and its
port latches."""

import os
import unittest

from harness import board_log
from harness.program import installed_program
from harness.window_test_case import WindowTestCase, main


def installed_firmware():
    return os.path.join(os.path.dirname(os.path.dirname(installed_program("fx2-control"))),
                        "share", "fx2-control", "fx2-control-firmware.ihx")


@unittest.skipUnless(os.path.exists(installed_firmware()),
                     "the firmware is not built (no sdcc or s51)")
class WindowOnFirmware(WindowTestCase):
    def test_open_transfer_and_pa_read_reach_the_simulated_chip(self):
        self.launch("--firmware", installed_firmware(), "--port-a", "5A")
        self.open_board()
        mode = self.wait_board_requests(1)[0]
        self.assertEqual((mode.code, mode.value, mode.outcome),
                         (board_log.MODE_REQUEST, 0x0954, "54 09"))

        writes = self.transfer("1F", "200")
        self.snapshot("transferred")
        self.assertEqual([(w.index, w.value, w.outcome) for w in writes],
                         [(1, 0x1F, "00 00"), (3, 200, "00 00")])
        # The latches as the firmware keeps them in the simulated chip.
        self.assertEqual((writes[-1].port_b, writes[-1].port_d), (0x1F, 200))

        self.window.press("PA Read")
        self.expect_message("005A", "port-a-read")
        self.program.send("a 3C")
        self.window.press("PA Read")
        self.expect_message("003C", "port-a-changed")
        reads = [r for r in self.board_requests() if r.code == board_log.READ_PORT_REQUEST]
        self.assertEqual([r.outcome for r in reads], ["5A 00", "3C 00"])


if __name__ == "__main__":
    main()
