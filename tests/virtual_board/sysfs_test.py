"""The emulated board's sysfs as programs nobody here wrote read it, under fx2-virtual-board: the
table of names and values that the kernel's own (in the VM stage) is held to as well, usbutils'
usb-devices, and the uevents udevadm sees when the board is pulled and put back."""

import os
import shutil
import subprocess
import unittest

LAUNCHER = os.environ.get("FX2_VIRTUAL_BOARD", "fx2-virtual-board")
FIRMWARE = os.environ.get("FX2_FIRMWARE_IMAGE", "")
HERE = os.path.dirname(os.path.abspath(__file__))
TABLE = os.path.join(HERE, "usb_sysfs_table.py")
FXLOAD = shutil.which("fxload", path="/usr/sbin:/sbin:/usr/bin:/bin")
PYTHON = "/usr/bin/python3"


def launch(*options, command, timeout=40):
    return subprocess.run([LAUNCHER, *options, "--", *command], capture_output=True, text=True,
                          timeout=timeout, stdin=subprocess.DEVNULL)


class TheTable(unittest.TestCase):
    def check(self, result):
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        self.assertIn(" 0 differences", result.stdout)

    def test_model_and_blank_boards(self):
        for kind, options in [("model", ()), ("blank", ("--blank",))]:
            with self.subTest(kind):
                self.check(launch(*options, command=[PYTHON, TABLE, "testbed", kind]))

    @unittest.skipUnless(FXLOAD and FIRMWARE, "fxload is not installed, or no firmware image")
    def test_a_blank_board_after_the_load_follows_its_new_descriptors(self):
        # The table is read once the loaded firmware has come back with its product string.
        script = (f"{FXLOAD} -t fx2lp -I {FIRMWARE} -D /dev/bus/usb/001/002 || exit 9;"
                  f" tries=0; until [ -e /sys/bus/usb/devices/1-1/product ]; do"
                  f" tries=$((tries + 1)); [ $tries -lt 100 ] || exit 8; sleep 0.1; done;"
                  f" exec {PYTHON} {TABLE} testbed loaded")
        self.check(launch("--blank", command=["sh", "-c", script]))


class ProgramsThatReadSysfs(unittest.TestCase):
    def test_usb_devices_runs_clean_and_shows_the_board(self):
        result = launch("--port-a", "5A", command=["usb-devices"])
        self.assertEqual((result.returncode, result.stderr), (0, ""), result.stdout)
        blocks = [block.splitlines() for block in result.stdout.split("\n\n")]
        board = next((block for block in blocks if block and "Lev=01" in block[0]), None)
        self.assertEqual(board, [
            "T:  Bus=01 Lev=01 Prnt=01 Port=00 Cnt=01 Dev#=  2 Spd=480 MxCh= 0",
            "D:  Ver= 2.00 Cls=ff(vend.) Sub=00 Prot=00 MxPS=64 #Cfgs=  1",
            "P:  Vendor=04b4 ProdID=8613 Rev=00.01",
            "S:  Manufacturer=fx2-control",
            "S:  Product=fx2-control board",
            "C:  #Ifs= 1 Cfg#= 1 Atr=80 MxPwr=100mA",
            "I:  If#= 0 Alt= 0 #EPs= 0 Cls=ff(vend.) Sub=ff Prot=ff Driver=(none)",
        ])

    def test_uevents_carry_what_the_kernel_sends(self):
        # The board pulled and put back while udevadm listens: the interface's events and the
        # device's, each with the properties of its uevent file.
        monitor = "exec timeout 3 udevadm monitor --kernel --property --subsystem-match=usb"
        script = f"{monitor} & sleep 1; echo >&2 ready; wait"
        process = subprocess.Popen([LAUNCHER, "--", "sh", "-c", script], stdin=subprocess.PIPE,
                                   stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        process.stderr.readline()
        process.stdin.write("unplug\nplug\n")
        process.stdin.flush()
        output, _ = process.communicate(timeout=20)
        events = [dict(line.split("=", 1) for line in block.splitlines() if "=" in line)
                  for block in output.split("\n\n") if "ACTION=" in block]
        seen = [(event["ACTION"], event["DEVPATH"].rsplit("/", 1)[1]) for event in events]
        self.assertEqual(seen[:2], [("remove", "1-1:1.0"), ("remove", "1-1")], output)
        self.assertIn(("add", "1-1:1.0"), seen, output)
        by_folder = {event["DEVPATH"].rsplit("/", 1)[1]: event for event in events}
        self.assertEqual(
            {key: by_folder["1-1"].get(key) for key in ("PRODUCT", "TYPE", "DEVNAME")},
            {"PRODUCT": "4b4/8613/1", "TYPE": "255/0/0", "DEVNAME": "/dev/bus/usb/001/002"})
        self.assertEqual({key: by_folder["1-1:1.0"].get(key)
                          for key in ("DEVTYPE", "PRODUCT", "TYPE", "INTERFACE")},
                         {"DEVTYPE": "usb_interface", "PRODUCT": "4b4/8613/1",
                          "TYPE": "255/0/0", "INTERFACE": "255/255/255"})


if __name__ == "__main__":
    unittest.main()
