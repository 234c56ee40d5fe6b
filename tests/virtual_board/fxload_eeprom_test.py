"""Debian's fxload writes a boot EEPROM through fx2-control's second-stage loader, as its -s and -c
options do it, into a blank board with a part (fx2-virtual-board --blank --eeprom FILE); the
board, powered up again, then boots the firmware from it with no loader at all, and takes a
settings block behind the image."""

import os
import subprocess
import tempfile
import unittest

from boot_images import hex_data, settings_block

LAUNCHER = os.environ.get("FX2_VIRTUAL_BOARD", "fx2-virtual-board")
FIRMWARE = os.environ.get("FX2_FIRMWARE_IMAGE", "")
LOADER = os.environ.get("FX2_LOADER_IMAGE", "")
FXLOAD = "/usr/sbin/fxload"
REQUESTS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "eeprom_requests.py")
NODE = "/dev/bus/usb/001/002"
RUN_TIMEOUT = 120


def boot_records(part):
    """A C2 image's records as {address: byte}, and where its last record ends."""
    data = {}
    at = 8
    while True:
        length = (part[at] & 0x03) << 8 | part[at + 1]
        address = part[at + 2] << 8 | part[at + 3]
        last = part[at] & 0x80
        body = part[at + 4:at + 4 + length]
        at += 4 + length
        if last:
            return data, address, body, at
        for i, byte in enumerate(body):
            data[address + i] = byte


@unittest.skipUnless(FIRMWARE and LOADER and os.access(FXLOAD, os.X_OK),
                     "needs the firmware, the loader and Debian's fxload")
class FxloadWritesTheBootEeprom(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.TemporaryDirectory()
        cls.part = os.path.join(cls.folder.name, "part.bin")
        cls.flashed = subprocess.run(
            [LAUNCHER, "--blank", "--eeprom", cls.part, "--", FXLOAD, "-t", "fx2lp", "-s", LOADER,
             "-c", "0x41", "-I", FIRMWARE, "-D", NODE],
            capture_output=True, text=True, timeout=RUN_TIMEOUT, stdin=subprocess.DEVNULL)

    @classmethod
    def tearDownClass(cls):
        cls.folder.cleanup()

    def test_fxload_asks_the_width_and_writes_through_0xa2(self):
        self.assertEqual(self.flashed.returncode, 0, self.flashed.stderr)
        lines = [line for line in self.flashed.stdout.splitlines() if line.startswith("request ")]
        self.assertIn("C0 A5 0000 0000 0001 ? -> 01", "\n".join(lines))
        writes = [line for line in lines if " 40 A2 " in line]
        self.assertGreater(len(writes), 20)
        self.assertTrue(all("(no data)" in line for line in writes), "\n".join(writes))
        self.assertNotIn("STALL", self.flashed.stdout)
        self.assertNotIn("re-enumerated", self.flashed.stdout, "the loader must stay on the bus")

    def test_the_part_holds_the_firmware_as_a_c2_image(self):
        with open(self.part, "rb") as part:
            contents = part.read()
        self.assertEqual(contents[0], 0xC2)
        self.assertEqual(contents[7], 0x41, "the config byte as given")
        loaded, last_address, last_body, _ = boot_records(contents)
        self.assertEqual(loaded, hex_data(FIRMWARE))
        self.assertEqual((last_address, last_body), (0xE600, b"\0"), "CPUCS last, the CPU let run")

    def test_the_board_then_boots_it_with_no_loader_and_takes_its_settings(self):
        with open(self.part, "rb") as part:
            contents = bytearray(part.read())
        *_, end = boot_records(contents)
        booted = os.path.join(self.folder.name, "booted.bin")
        block = settings_block("FX2-BOOT-7")
        contents[end:end + len(block)] = block
        with open(booted, "wb") as part:
            part.write(contents)
        result = subprocess.run(
            [LAUNCHER, "--blank", "--eeprom", booted, "--", "sh", "-c",
             f"/usr/bin/python3 {REQUESTS} string:2 serial info && "
             'cat "$UMOCKDEV_DIR/sys/devices/usb1/1-1/serial"'],
            capture_output=True, text=True, timeout=RUN_TIMEOUT, stdin=subprocess.DEVNULL)
        printed = [line for line in result.stdout.splitlines() if not line.startswith("request ")]
        self.assertEqual(printed, ["fx2-control board", "FX2-BOOT-7", "51 02 0E 20 02 01 00 00",
                                   "FX2-BOOT-7"], result.stdout + result.stderr)
        self.assertNotIn(" A0 ", result.stdout, "nothing was loaded over USB")


if __name__ == "__main__":
    unittest.main()
