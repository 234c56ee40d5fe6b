"""The installed fx2ctl flashing a board whose power fails (fx2-virtual-board --eeprom-fault
power-loss-after:N): the board the launcher powers up again enumerates, as a blank chip or with
the whole new image and its serial number, never with half of one. The part holds an older
image, with another serial number, before each cut. On the board model, at the edges of every
record and at each step of the write's order; on a blank chip whose boot ROM boots the part
(--blank), which runs the firmware in the simulated chip, at the steps of the order alone (a
whole flash through the simulated I2C takes seconds)."""

import os
import shutil
import subprocess
import tempfile
import unittest
from pathlib import Path

STAGE = Path(os.environ["FX2_STAGE_DIR"])
LAUNCHER = STAGE / "bin" / "fx2-virtual-board"
FX2CTL = STAGE / "bin" / "fx2ctl"
FIRMWARE = STAGE / "share" / "fx2-control" / "fx2-control-firmware.ihx"
TIMEOUT = 120

# Waits for the launcher to power the board up again, then lists the boards.
AFTER_THE_CUT = """
fx2ctl eeprom flash --serial NEW2 --force
for i in $(seq 200); do grep -q '^re-plugged' "$LOG" && break; sleep 0.05; done
fx2ctl list
"""


class PowerCutDuringAFlash(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.mkdtemp(prefix="fx2-power-cut-")
        cls.old = cls.flashed("old.bin", "OLD1", [])
        cls.new = cls.flashed("new.bin", "NEW2", [])
        cls.length = cls.image_length(cls.new)
        # byte 0, then everything from byte 8 on, then bytes 1 to 7, then byte 0 again.
        cls.total = cls.length + 1

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.folder)

    @classmethod
    def run_on(cls, part, options, script):
        log = os.path.join(cls.folder, "board.log")
        env = dict(os.environ, LOG=log, PATH=f"{FX2CTL.parent}:{os.environ['PATH']}")
        return subprocess.run([LAUNCHER, "--eeprom", part, "--log", log, *options, "--",
                               "/bin/sh", "-c", script], capture_output=True, text=True,
                              timeout=TIMEOUT, env=env, stdin=subprocess.DEVNULL)

    @classmethod
    def flashed(cls, name, serial, options):
        part = os.path.join(cls.folder, name)
        done = cls.run_on(part, options, f"fx2ctl eeprom flash --serial {serial} --force")
        assert done.returncode == 0, done.stderr
        return Path(part).read_bytes()

    @staticmethod
    def image_length(part):
        """Where the settings block behind the records ends."""
        at = 8
        while True:
            length = (part[at] & 0x03) << 8 | part[at + 1]
            last = part[at] & 0x80
            at += 4 + length
            if last:
                return at + (part[at + 5] | part[at + 6] << 8)

    def record_edges(self):
        """The cuts that end at the first byte of each record's header and data."""
        edges = []
        at = 8
        while True:
            length = (self.new[at] & 0x03) << 8 | self.new[at + 1]
            edges += [1 + at - 8 + 1, 1 + at + 4 - 8 + 1]
            if self.new[at] & 0x80:
                return edges
            at += 4 + length

    def cut_at(self, cut, options=()):
        part = os.path.join(self.folder, "part.bin")
        Path(part).write_bytes(self.old)
        ran = self.run_on(part, ["--eeprom-fault", f"power-loss-after:{cut}", *options],
                          AFTER_THE_CUT)
        listed = [line for line in ran.stdout.splitlines() if line.startswith("0  1-1")]
        self.assertIn("the board at 1-1 is gone", ran.stderr)
        self.assertEqual(len(listed), 1, ran.stdout + ran.stderr)
        return Path(part).read_bytes(), listed[0]

    def expect_blank_or_new(self, cut, contents, listed, blank_listed):
        if contents[0] == 0xC2:
            self.assertEqual(contents[:self.length], self.new[:self.length], f"cut {cut}")
            self.assertEqual(listed, "0  1-1  04b4:8613  fx2-control board  serial NEW2",
                             f"cut {cut}")
            return "new"
        self.assertEqual(contents[0], 0xFF, f"cut {cut}")
        self.assertEqual(listed, blank_listed, f"cut {cut}")
        return "blank"

    def test_on_the_board_model_at_each_record_and_each_step(self):
        cuts = sorted({1, 2, *self.record_edges(), self.total - 9, self.total - 2,
                       self.total - 1, self.total})
        outcomes = {cut: self.expect_blank_or_new(cut, *self.cut_at(cut),
                                                  "0  1-1  04b4:8613  fx2-control board")
                    for cut in cuts}
        self.assertEqual([cut for cut, outcome in outcomes.items() if outcome == "new"],
                         [self.total])

    @unittest.skipUnless(FIRMWARE.exists(), "the firmware was not built (sdcc)")
    def test_on_a_blank_chip_whose_boot_rom_boots_the_part(self):
        # The older image boots first, its firmware writes the newer through its I2C.
        for cut, outcome in [(1, "blank"), (self.total - 1, "blank"), (self.total, "new")]:
            contents, listed = self.cut_at(cut, ["--blank"])
            self.assertEqual(self.expect_blank_or_new(cut, contents, listed,
                                                      "0  1-1  04b4:8613  -"), outcome)


if __name__ == "__main__":
    unittest.main(verbosity=2)
