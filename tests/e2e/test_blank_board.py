"""The whole path but the silicon: a blank virtual board, Debian's fxload loading the installed
firmware into it as into a real one, the firmware coming back on the bus in the simulated chip,
and the window driving it: open, transfer, PA Read; and fx2ctl driving it from a script."""

import os
import shutil
import subprocess
import tempfile
import unittest

from harness import board_log, bounded
from harness.program import installed_program
from harness.window_test_case import WindowTestCase, main
from test_firmware_board import installed_firmware

FXLOAD = shutil.which("fxload") or "/usr/sbin/fxload"
# The virtual board's one device node (bus 1, port 1: address 2).
DEVICE_NODE = "/dev/bus/usb/001/002"


@unittest.skipUnless(shutil.which("fxload", path="/usr/sbin:/sbin:/usr/bin:/bin"),
                     "fxload is not installed")
class WindowOnALoadedBlankBoard(WindowTestCase):
    def test_fxload_then_open_transfer_and_pa_read(self):
        # fxload runs as the program does, under umockdev's preload, from the launcher.
        load_then_run = (f"{FXLOAD} -t fx2lp -I {installed_firmware()} -D {DEVICE_NODE} && "
                         f"exec {installed_program('fx2-control')}")
        self.launch("--blank", "--port-a", "5A", "--", "sh", "-c", load_then_run)
        # The load: the CPU held, the image in pieces, the CPU let run; then the firmware's
        # own descriptors on the bus.
        loads = [r for r in self.board_requests() if r.code == 0xA0]
        self.assertGreater(len(loads), 2, self.program.stdout.lines())
        self.assertEqual((loads[0].value, loads[-1].value), (0xE600, 0xE600))
        bounded.wait_until(
            lambda: any(line.startswith('re-enumerated as 04B4:8613 "fx2-control board"')
                        for line in self.program.stdout.lines()),
            10, f"the firmware back on the bus (log: {self.program.stdout.lines()})")

        self.open_board()
        mode = [r for r in self.board_requests() if r.code == board_log.MODE_REQUEST]
        self.assertEqual([(r.value, r.outcome) for r in mode], [(0x0954, "54 09")])
        writes = self.transfer("1F", "200")
        self.assertEqual([(w.index, w.value, w.outcome) for w in writes],
                         [(1, 0x1F, "00 00"), (3, 200, "00 00")])
        self.assertEqual((writes[-1].port_b, writes[-1].port_d), (0x1F, 200))
        self.window.press("PA Read")
        self.expect_message("005A", "port-a-read")


@unittest.skipUnless(shutil.which("fxload", path="/usr/sbin:/sbin:/usr/bin:/bin"),
                     "fxload is not installed")
class Fx2ctlOnALoadedBlankBoard(unittest.TestCase):
    def test_lists_the_blank_chip_then_drives_the_loaded_firmware(self):
        fx2ctl = installed_program("fx2ctl")
        with tempfile.TemporaryDirectory() as folder:
            # fx2ctl's lines go to a file: the launcher's request log shares standard output.
            printed = os.path.join(folder, "printed")
            # The firmware comes back on the bus a moment after fxload has its last answer.
            load = f"{FXLOAD} -t fx2lp -I {installed_firmware()} -D {DEVICE_NODE}"
            # Loaded again, the board is away until the new firmware is back: a read fails
            # meanwhile.
            script = (f"exec >{printed}; {fx2ctl} list && {load} && "
                      f"tries=0; until {fx2ctl} list | grep -q 'fx2-control board$'; do "
                      f"tries=$((tries + 1)); [ $tries -lt 100 ] || exit 9; sleep 0.1; done; "
                      f"{fx2ctl} list && {fx2ctl} write B 0x1F D 200 && {fx2ctl} read A B && "
                      f"{load} && tries=0; until {fx2ctl} read B 2>/dev/null; do "
                      f"tries=$((tries + 1)); [ $tries -lt 100 ] || exit 8; sleep 0.1; done")
            result = subprocess.run(
                [installed_program("fx2-virtual-board"), "--blank", "--port-a", "5A", "--",
                 "sh", "-c", script],
                capture_output=True, text=True, timeout=60, stdin=subprocess.DEVNULL)
            with open(printed, encoding="utf-8") as lines:
                output = lines.read().splitlines()
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        # The second load starts the firmware afresh: port B an input again, no longer 0x1F.
        self.assertEqual(output, ["0  1-1  04b4:8613  -",
                                  "0  1-1  04b4:8613  fx2-control board",
                                  "0x5A",
                                  "0x1F",
                                  "0x00"])
        self.assertEqual(sum(line.startswith("re-enumerated as")
                             for line in result.stdout.splitlines()), 2, result.stdout)
        ports = [r for r in board_log.requests(result.stdout.splitlines())
                 if r.code == board_log.WRITE_PORT_REQUEST]
        self.assertEqual([(w.index, w.value) for w in ports], [(1, 0x1F), (3, 200)])


class LsusbOnABlankBoard(unittest.TestCase):
    """What a blank chip's core answers by itself is enough for lsusb -v: no strings, a
    configuration with alternate settings, the device's status."""

    @unittest.skipUnless(shutil.which("lsusb"), "lsusb is not installed (usbutils)")
    def test_lsusb_lists_the_cores_descriptors(self):
        result = subprocess.run(
            [installed_program("fx2-virtual-board"), "--blank", "--", "lsusb", "-v", "-d",
             "04b4:8613"],
            capture_output=True, text=True, timeout=60, stdin=subprocess.DEVNULL)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        fields = [" ".join(line.split()[:2]) for line in result.stdout.splitlines()]
        for field in ["bDeviceClass 255", "iManufacturer 0", "iProduct 0", "iSerial 0",
                      "bAlternateSetting 2", "Device Status:"]:
            self.assertIn(field, fields, result.stdout)


if __name__ == "__main__":
    main()
