"""fx2-virtual-board --eeprom and --eeprom-fault seen from outside: the part's file across runs and
power-ups, the sizes, what the board takes from a settings block, the power cut after the N-th
byte written, a write-protected part, and the options refused; the requests go through pyusb
(eeprom_requests.py), the EEPROM's file is read back as it lies on disk; the settings blocks are
built by boot_images.py."""

import os
import subprocess
import tempfile
import unittest

from boot_images import c2_image_with, settings_block

LAUNCHER = os.environ.get("FX2_VIRTUAL_BOARD", "fx2-virtual-board")
FIRMWARE = os.environ.get("FX2_FIRMWARE_IMAGE", "")  # empty where sdcc or s51 is missing
# The board model, and the firmware in the simulated chip driving the part through its I2C
# controller: the same answers from both.
BOARDS = [("model", [])] + ([("firmware", ["--firmware", FIRMWARE])] if FIRMWARE else [])
REQUESTS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "eeprom_requests.py")
RUN_TIMEOUT = 30


def run(options, *steps, stdin=None):
    return subprocess.run([LAUNCHER, *options, "--", "/usr/bin/python3", REQUESTS, *steps],
                          capture_output=True, text=True, timeout=RUN_TIMEOUT,
                          stdin=stdin if stdin is not None else subprocess.DEVNULL)


def answers(result):
    """What the program printed: the lines that are not the board's log."""
    return [line for line in result.stdout.splitlines()
            if not line.startswith(("request ", "stopped:", "unplugged", "re-plugged",
                                    "port A"))]


class EepromFile(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()
        self.file = os.path.join(self.folder.name, "part.bin")

    def tearDown(self):
        self.folder.cleanup()

    def contents(self):
        with open(self.file, "rb") as part:
            return part.read()

    def test_a_missing_file_is_made_blank_and_keeps_the_writes_across_runs(self):
        first = run(["--eeprom", self.file], "info", "write:3FF0:0102030405")
        self.assertEqual(answers(first), ["51 02 0E 20 02 00 00 00", "ok"], first.stderr)
        kept = self.contents()
        self.assertEqual(len(kept), 16384)
        self.assertEqual(kept[0x3FF0:0x3FF5], bytes([1, 2, 3, 4, 5]))
        self.assertEqual(kept.count(0xFF), 16384 - 5)
        second = run(["--eeprom", self.file], "read:3FEF:7")
        self.assertEqual(answers(second), ["FF 01 02 03 04 05 FF"], second.stderr)

    def test_size_picks_the_part_and_must_match_the_file(self):
        cases = [
            ("256", "50 01 08 08 01 00 00 00"),
            ("128", "50 01 07 08 01 00 00 00"),
            ("4K", "51 02 0C 20 02 00 00 00"),
            ("65536", "51 02 10 20 02 00 00 00"),
        ]
        for size, info in cases:
            with self.subTest(size=size):
                path = os.path.join(self.folder.name, f"part-{size}.bin")
                result = run(["--eeprom", f"{path}:{size}"], "info")
                self.assertEqual(answers(result), [info], result.stderr)
                result = run(["--eeprom", f"{path}:16K"], "info")
                self.assertEqual(result.returncode, 1)
                self.assertIn("not the part's 16384", result.stderr)

    def test_a_settings_block_names_the_board_and_sets_its_lines_at_power_up(self):
        block = settings_block("FX2-0007", "rig left", [0x01, 0xA5, 0, 0x3C, 0],
                               [0x01, 0xFF, 0, 0x0F, 0])
        image = c2_image_with(block)
        with open(self.file, "wb") as part:
            part.write(image + b"\xff" * (16384 - len(image)))
        for board, options in BOARDS:
            with self.subTest(board=board):
                result = run(["--eeprom", self.file, "--port-a", "5A", *options], "serial",
                             "string:4", "state", "info", "sysfs")
                self.assertEqual(answers(result), [
                    "FX2-0007", "rig left",
                    "5B A5 FF FC FF 01 A5 00 3C 00 01 FF 00 0F 00 00 00",
                    "51 02 0E 20 02 01 00 00", "serial=FX2-0007 configuration=rig left",
                ], result.stderr)

    def test_a_block_one_byte_off_is_not_taken(self):
        block = bytearray(settings_block("FX2-0007", "", [0xFF] * 5, [0xFF] * 5))
        block[8] ^= 1
        image = c2_image_with(bytes(block))
        with open(self.file, "wb") as part:
            part.write(image + b"\xff" * (16384 - len(image)))
        result = run(["--eeprom", self.file], "serial", "state", "info")
        self.assertEqual(answers(result), [
            "none", "00 FF FF FF FF 00 00 00 00 00 00 00 00 00 00 00 00",
            "51 02 0E 20 02 00 00 00",
        ], result.stderr)

    def test_the_power_goes_after_the_nth_byte_and_the_board_comes_back(self):
        data = bytes(range(0x40, 0x80))  # 64 bytes: two of the firmware's 32-byte pages
        for board, options in BOARDS:
            with self.subTest(board=board):
                if os.path.exists(self.file):
                    os.remove(self.file)
                result = run(["--eeprom", self.file, "--eeprom-fault", "power-loss-after:40",
                              *options],
                             f"write:0100:{data.hex()}", "reopen", "read:0100:64",
                             "write:0200:AA", "read:0200:1")
                lines = answers(result)
                self.assertTrue(lines[0].startswith("error:"), result.stdout)
                self.assertEqual(lines[1:], [
                    "reopened", " ".join(f"{b:02X}" for b in data[:40]) + " FF" * 24, "ok", "AA",
                ], result.stdout + result.stderr)
                self.assertIn("stopped: the power was cut", result.stdout)
                self.assertIn("re-plugged", result.stdout)
                self.assertEqual(self.contents()[0x100:0x140], data[:40] + b"\xff" * 24)

    def test_a_write_protected_part_takes_writes_and_keeps_its_bytes(self):
        result = run(["--eeprom", self.file, "--eeprom-fault", "write-protected"],
                     "write:0000:C2", "read:0000:1", "info")
        self.assertEqual(answers(result), ["ok", "FF", "51 02 10 20 02 00 00 00"], result.stderr)
        self.assertEqual(self.contents(), b"\xff" * 16384)


class EepromOptions(unittest.TestCase):
    def test_refused_with_their_reasons(self):
        cases = [
            (["--eeprom", "x.bin:300"], "SIZE is one of"),
            (["--eeprom-fault", "write-protected"], "wants a part"),
            (["--eeprom", "x.bin", "--eeprom-fault", "power-loss-after:0"], "N from 1"),
            (["--eeprom", "x.bin", "--eeprom-fault", "melt"], "power-loss-after:N"),
            (["--boards", "2", "--eeprom", "x.bin"], "once for each board"),
            (["--boards", "2", "--eeprom", "x.bin", "--eeprom", "x.bin"], "cannot share"),
        ]
        for options, reason in cases:
            with self.subTest(options=options):
                result = subprocess.run([LAUNCHER, *options, "--", "true"], capture_output=True,
                                        text=True, timeout=RUN_TIMEOUT)
                self.assertEqual(result.returncode, 2, result.stderr)
                self.assertIn(reason, result.stderr)
                self.assertFalse(os.path.exists("x.bin"))

    def test_a_file_that_is_no_part_is_refused_before_anything_runs(self):
        with tempfile.NamedTemporaryFile() as odd:
            odd.write(b"\0" * 1000)
            odd.flush()
            result = subprocess.run([LAUNCHER, "--eeprom", odd.name, "--", "true"],
                                    capture_output=True, text=True, timeout=RUN_TIMEOUT)
        self.assertEqual(result.returncode, 1)
        self.assertIn("1000 bytes, the size of no part", result.stderr)


if __name__ == "__main__":
    unittest.main()
