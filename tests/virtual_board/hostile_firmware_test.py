"""A blank virtual board loaded with a firmware whose strings no host should trust: a manufacturer
string with a newline and a path of "..", a product string in Latin-1 with a C1 control. The
board must come back on the bus with them as the kernel would show them, write nothing outside
its testbed, and print them to the terminal escaped."""

import os
import shutil
import subprocess
import tempfile
import unittest

LAUNCHER = os.environ.get("FX2_VIRTUAL_BOARD", "fx2-virtual-board")
HOSTILE = os.environ.get("FX2_HOSTILE_FIRMWARE", "")
FXLOAD = shutil.which("fxload", path="/usr/sbin:/sbin:/usr/bin:/bin")
SYSFS = "/sys/devices/usb1/1-1"


@unittest.skipUnless(FXLOAD and HOSTILE, "fxload is not installed, or the firmware is not built")
class HostileStrings(unittest.TestCase):
    def test_strings_stay_inside_their_attributes(self):
        with tempfile.TemporaryDirectory() as scratch:
            # The testbed is made under TMPDIR: the manufacturer string's path reaches that far.
            testbeds = os.path.join(scratch, "testbeds")
            os.mkdir(testbeds)
            printed = os.path.join(scratch, "printed")
            # Under umockdev's preload /sys is the testbed's: the attributes as udev reads them.
            script = (f"exec >{printed}; {FXLOAD} -t fx2lp -I {HOSTILE} -D /dev/bus/usb/001/002 &&"
                      f" tries=0; until [ -e {SYSFS}/product ]; do tries=$((tries + 1));"
                      f" [ $tries -lt 100 ] || exit 9; sleep 0.1; done;"
                      f" od -An -tx1 -v {SYSFS}/manufacturer {SYSFS}/product")
            result = subprocess.run(
                [LAUNCHER, "--blank", "--", "sh", "-c", script], capture_output=True,
                timeout=40, stdin=subprocess.DEVNULL, env={**os.environ, "TMPDIR": testbeds})
            with open(printed, encoding="ascii") as text:
                attributes = bytes.fromhex(text.read())
            left = [os.path.join(where, name) for where, _, names in os.walk(scratch)
                    for name in names]
        log = result.stdout.decode("ascii", "backslashreplace")
        self.assertEqual(result.returncode, 0, log + result.stderr.decode("ascii", "replace"))
        self.assertEqual(left, [printed], "a file written outside the testbed")
        # As the kernel shows a string descriptor: UTF-16 to UTF-8, ended by a newline.
        self.assertEqual(attributes, "x\nA: ../../../../../q=owned\ncaf\xe9 \x9b31m board\n"
                         .encode("utf-8"))
        # The log goes to a terminal: every byte in it printable, the others as \xNN.
        self.assertTrue(all(0x20 <= byte < 0x7F or byte == 0x0A for byte in result.stdout), log)
        self.assertIn('re-enumerated as 04B4:8613 "caf\\xC3\\xA9 \\xC2\\x9B31m board"', log)


if __name__ == "__main__":
    unittest.main()
