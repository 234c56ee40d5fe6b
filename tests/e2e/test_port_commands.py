"""The port commands in the real window: key filter, value checks, transfer and PA Read."""

from harness import board_log
from harness.window_test_case import PB_FIELD as PB, PD_FIELD as PD, WindowTestCase, main


class PortCommands(WindowTestCase):
    def test_transfer_writes_port_b_then_port_d(self):
        self.launch()
        self.open_board()
        writes = self.transfer("1F", "200")
        self.snapshot("transferred")
        self.assertEqual([(w.code, w.index, w.value) for w in writes],
                         [(board_log.WRITE_PORT_REQUEST, 1, 0x1F),
                          (board_log.WRITE_PORT_REQUEST, 3, 200)])
        self.assertEqual((writes[-1].port_b, writes[-1].port_d), (0x1F, 200))
        self.assertTrue(self.window.no_message_for(0.5), "a transfer shows no message")

    def test_pa_read_shows_port_a_and_follows_changes_from_the_terminal(self):
        self.launch("--port-a", "5A")
        self.open_board()
        self.window.press("PA Read")
        self.expect_message("005A", "port-a-read")
        read = self.wait_board_requests(2)[-1]
        self.assertEqual((read.code, read.index), (board_log.READ_PORT_REQUEST, 0))

        self.program.send("a 3C")
        self.window.press("PA Read")
        self.expect_message("003C", "port-a-changed")

    def test_pa_read_without_opening_shows_the_failure_value(self):
        self.launch()
        self.window.press("PA Read")
        self.expect_message("FFFFFFFF", "read-while-closed")
        self.assertEqual(self.board_requests(), [])

    def test_key_filter_lets_only_hex_digits_x_and_backspace_through(self):
        self.launch()
        self.window.type_into(PB, "G- z1x!aF", clear=False)
        self.window.wait_field_text(PB, "01xaF")
        self.window.key("BackSpace", "BackSpace")
        self.window.wait_field_text(PB, "01x")
        self.snapshot("filtered")

    def test_an_invalid_value_is_reported_and_nothing_is_written(self):
        cases = [  # PB, PD, message
            ("300", "0", "出力値設定が異常です（PB）"),
            ("0", "300", "出力値設定が異常です（PD）"),
            ("", "", "出力値設定が異常です（PB）"),
            ("1FF", "FFF", "出力値設定が異常です（PB）"),  # both invalid: PB is reported
        ]
        self.launch()
        self.open_board()
        for pb, pd, message in cases:
            with self.subTest(pb=pb, pd=pd):
                self.window.type_into(PB, pb)
                self.window.type_into(PD, pd)
                self.window.wait_field_text(PD, pd)
                self.window.press("転送")
                self.expect_message(message, "invalid-value")
                self.window.wait_field_text(PB, pb)
        writes = [r for r in self.board_requests() if r.code == board_log.WRITE_PORT_REQUEST]
        self.assertEqual(writes, [], "an invalid value stops the transfer before any write")


if __name__ == "__main__":
    main()
