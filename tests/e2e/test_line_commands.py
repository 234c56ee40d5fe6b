"""fx2ctl's line commands as installed, against the installed fx2-virtual-board: set's one change
of the port's pins on the wire, names from the configuration folder, and mon's edges driven from
the launcher's terminal arriving in order with their kinds."""

import re
import shutil
import tempfile
import unittest

from harness import board_log
from harness.launched import LaunchedCommand, line_names_env
from harness.program import installed_program

EDGE = re.compile(r"^(\d+\.\d{9})\t(rising|falling)\t(\S+)$")


class LineCommands(unittest.TestCase):
    def setUp(self):
        self.config = tempfile.mkdtemp(prefix="fx2-config-")
        self.addCleanup(shutil.rmtree, self.config)
        self.env = line_names_env(self.config, "relay1 = B0\nbutton = A3\n")
        self.fx2ctl = installed_program("fx2ctl")

    def test_set_changes_the_ports_pins_in_one_request_and_get_reads_it_back(self):
        run = LaunchedCommand([], ["sh", "-c", f"{self.fx2ctl} set relay1=on B7=high && "
                                               f"{self.fx2ctl} get relay1 B6"], env=self.env)
        self.assertEqual(run.finish(), 0, run.stderr.lines())
        self.assertEqual(run.output(), ["relay1=1 B6=0"])
        sent = [(r.code, r.index, r.value, r.sent) for r in run.requests()]
        self.assertEqual(sent, [(board_log.MODE_REQUEST, 0, 0x0954, b""),
                                (board_log.FEATURES_REQUEST, 0, 0, b""),
                                (board_log.CHANGE_PINS_REQUEST, 1, 0, bytes([0x81, 0, 0])),
                                (board_log.MODE_REQUEST, 0, 0x0954, b""),
                                (board_log.READ_PORT_REQUEST, 1, 0, b"")])
        self.assertEqual(run.requests()[2].port_b, 0x81)

    def test_edges_typed_into_the_terminal_arrive_in_order_with_their_kind(self):
        run = LaunchedCommand(["--port-a", "00"],
                              [self.fx2ctl, "mon", "button", "A0", "--count", "3"], env=self.env)
        reads = lambda: [r for r in run.requests() if r.code == board_log.READ_PORT_REQUEST]
        edges = lambda: [EDGE.match(line) for line in run.output() if EDGE.match(line)]
        # Each change once mon has read the level before it, so none falls between two reads.
        run.wait_for(reads, "mon's first read")
        for pins, count in (("08", 1), ("01", 3)):
            run.type(f"a {pins}")
            run.wait_for(lambda: len(edges()) >= count, f"{count} edge(s) after a {pins}")
        self.assertEqual(run.finish(), 0, run.stderr.lines())
        self.assertEqual([(m[2], m[3]) for m in edges()],
                         [("rising", "button"), ("falling", "button"), ("rising", "A0")])
        times = [float(m[1]) for m in edges()]
        self.assertEqual(times, sorted(times))
        self.assertEqual({(r.code, r.index) for r in run.requests()[1:]},
                         {(board_log.READ_PORT_REQUEST, 0)})


if __name__ == "__main__":
    unittest.main()
