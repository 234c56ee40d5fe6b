"""Debian's fxload loads a firmware written as most firmware for this chip is (interrupt-driven,
descriptors through the setup data pointer: tests/firmware/typical/) into a blank virtual board,
and the board comes back with that firmware's own descriptors, as lsusb reads them. One build has
IDs of its own and comes back under them; one leaves the bus at once, which fails fxload's last
write as on a real host, and comes back all the same."""

import os
import shutil
import subprocess
import tempfile
import unittest

LAUNCHER = os.environ.get("FX2_VIRTUAL_BOARD", "fx2-virtual-board")
OWN_IDS = os.environ.get("FX2_TYPICAL_FIRMWARE", "")
LEAVING = os.environ.get("FX2_TYPICAL_LEAVING_FIRMWARE", "")
FXLOAD = shutil.which("fxload", path="/usr/sbin:/sbin:/usr/bin:/bin")
LSUSB = shutil.which("lsusb")

# What lsusb -v shows of the firmware's descriptors, the first two words of a line.
FIRMWARE_FIELDS = ["bcdDevice 1.07", "iManufacturer 1", "iProduct 2", "wTotalLength 0x0020",
                   "bNumEndpoints 2", "bEndpointAddress 0x02", "bEndpointAddress 0x86",
                   "Device Status:"]


def read(path):
    try:
        with open(path, encoding="utf-8") as text:
            return text.read()
    except FileNotFoundError:
        return ""


def load_and_list(image, ids):
    """fxload's exit status and what it said, lsusb -v of the board once it is back under ids
    with the firmware's product string (then lsusb's list of every device), and the launcher's
    result."""
    with tempfile.TemporaryDirectory() as folder:
        status, said, listing = (os.path.join(folder, name) for name in ("status", "said", "ls"))
        script = (f"{FXLOAD} -t fx2lp -I {image} -D /dev/bus/usb/001/002 2>{said};"
                  f" echo $? >{status}; tries=0;"
                  f" until {LSUSB} -v -d {ids} 2>/dev/null | grep -q 'SUDPTR firmware'; do"
                  f" tries=$((tries + 1)); [ $tries -lt 100 ] || exit 9; sleep 0.1; done;"
                  f" {LSUSB} -v -d {ids} >{listing}; {LSUSB} >>{listing}")
        result = subprocess.run([LAUNCHER, "--blank", "--", "sh", "-c", script],
                                capture_output=True, text=True, timeout=60,
                                stdin=subprocess.DEVNULL)
        return read(status).strip(), read(said), read(listing), result


@unittest.skipUnless(FXLOAD and LSUSB and OWN_IDS and LEAVING,
                     "fxload or lsusb is not installed, or the test firmware is not built")
class TypicalFirmwareFromFxload(unittest.TestCase):
    def check_back(self, shown, result, ids, log_line):
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        fields = [" ".join(line.split()[:2]) for line in shown.splitlines()]
        vendor, product = ids.split(":")
        for field in [f"idVendor 0x{vendor}", f"idProduct 0x{product}", *FIRMWARE_FIELDS]:
            self.assertIn(field, fields, shown)
        self.assertIn("Typical", shown)
        self.assertIn("SUDPTR firmware", shown)
        self.assertIn(log_line, result.stdout)

    def test_its_own_ids_and_descriptors(self):
        loaded, said, shown, result = load_and_list(OWN_IDS, "1209:0001")
        self.assertEqual((loaded, said), ("0", ""))
        self.check_back(shown, result, "1209:0001",
                        're-enumerated as 1209:0001 "SUDPTR firmware"')
        self.assertNotIn("ID 04b4:8613", shown, "the blank chip is gone")

    def test_leaving_the_bus_at_once_fails_the_load_and_comes_back(self):
        loaded, said, shown, result = load_and_list(LEAVING, "04b4:8613")
        self.assertNotEqual(loaded, "0")
        self.assertIn("can't modify CPUCS", said)
        self.check_back(shown, result, "04b4:8613",
                        're-enumerated as 04B4:8613 "SUDPTR firmware"')


if __name__ == "__main__":
    unittest.main()
