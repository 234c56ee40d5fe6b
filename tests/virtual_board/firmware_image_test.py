"""fx2-virtual-board --firmware with files that are no firmware image: each is refused before
anything runs, with its own reason, and no path ever reaches s51's command line."""

import os
import subprocess
import tempfile
import unittest

LAUNCHER = os.environ.get("FX2_VIRTUAL_BOARD", "fx2-virtual-board")
FIRMWARE = os.environ.get("FX2_FIRMWARE_IMAGE", "")  # empty where sdcc or s51 is missing
RUN_TIMEOUT = 20


def record(address, data, record_type=0):
    body = bytes([len(data), address >> 8, address & 0xFF, record_type, *data])
    return ":" + (body + bytes([-sum(body) & 0xFF])).hex().upper() + "\n"


END = record(0, b"", 1)


class BadImages(unittest.TestCase):
    def launch(self, image):
        return subprocess.run([LAUNCHER, "--firmware=" + image, "--", "sh", "-c", "echo ran"],
                              capture_output=True, text=True, timeout=RUN_TIMEOUT,
                              stdin=subprocess.DEVNULL)

    def test_each_bad_image_is_refused_with_its_reason(self):
        with tempfile.TemporaryDirectory() as scratch:
            def file(name, text):
                path = os.path.join(scratch, name)
                with open(path, "w") as out:
                    out.write(text)
                return path

            fifo = os.path.join(scratch, "fifo.ihx")
            os.mkfifo(fifo)
            huge = os.path.join(scratch, "huge.ihx")
            with open(huge, "w") as out:
                out.truncate(200 * 1024 * 1024)
            good = record(0, b"\x80\xfe")
            cases = [  # image, what stderr must say
                (file("garbage.ihx", "this is not a firmware image\n"),
                 "line 1: not an Intel HEX record"),
                (file("empty.ihx", ""), "the file is empty"),
                (scratch, "it is a folder"),
                (os.path.join(scratch, "missing.ihx"), "No such file or directory"),
                (fifo, "not a regular file"),
                ("/dev/zero", "not a regular file"),
                (huge, "the file holds 209715200 bytes"),
                (file("outside.ihx", good + record(0x4000, b"\x00\x01") + END),
                 "line 2: data at 0x4000 to 0x4001 lies outside the chip's RAM"),
                (file("past-data-ram.ihx", good + record(0xE1FF, b"\x00\x01") + END),
                 "line 2: data at 0xE1FF to 0xE200 lies outside the chip's RAM"),
                # An extended address that wraps the sum around 32 bits back into the RAM.
                (file("wrapped.ihx", good + record(0, b"\xff\xff", 4) +
                      record(0xFFF8, bytes(8)) + END),
                 "line 3: data at 0xFFFFFFF8 to 0xFFFFFFFF lies outside the chip's RAM"),
                (file("checksum.ihx", good[:-3] + "00\n" + END), "line 1: bad checksum"),
                (file("short.ihx", ":0400000080FE\n" + END), "line 1: the record announces 4"),
                (file("no-end.ihx", good), "no end-of-file record"),
                # Once taken for s51's options: help, and commands read from a file.
                ("-h", "-h: No such file or directory"),
                ("-c/etc/passwd", "No such file or directory"),
            ]
            for image, reason in cases:
                with self.subTest(image=os.path.basename(image)):
                    result = self.launch(image)
                    self.assertEqual(result.returncode, 1, result.stderr)
                    self.assertNotIn("ran", result.stdout)
                    self.assertIn(reason, result.stderr)
                    self.assertNotIn("s51", result.stderr)

    def test_an_image_that_never_looks_for_a_request_does_not_start(self):
        with tempfile.NamedTemporaryFile("w", suffix=".ihx") as spin:
            spin.write(record(0, b"\x80\xfe") + END)  # a jump to itself
            spin.flush()
            result = self.launch(spin.name)
        self.assertEqual(result.returncode, 1)
        self.assertNotIn("ran", result.stdout)
        self.assertIn("did not start", result.stderr)
        # s51 ran: the reason is the image's, so no hint to install the simulator.
        self.assertIn("did not look for a request", result.stderr)
        self.assertNotIn("sdcc-ucsim", result.stderr)

    @unittest.skipUnless(FIRMWARE, "the firmware is not built (no sdcc or s51)")
    def test_the_built_image_passes(self):
        result = self.launch(FIRMWARE)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertIn("ran", result.stdout)


if __name__ == "__main__":
    unittest.main()
