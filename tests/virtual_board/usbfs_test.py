"""The board's device node as usbfs serves it, under fx2-virtual-board: read() and the ioctls
besides transfers against the table the kernel's node is held to as well (usbfs_table.py), and a
program on the original libusb 0.1, which finds devices by reading their nodes."""

import os
import subprocess
import unittest

import usbfs_table

LAUNCHER = os.environ.get("FX2_VIRTUAL_BOARD", "fx2-virtual-board")
ANSWERS = os.environ["FX2_USBFS_ANSWERS"]
LIBUSB01_BOARD = os.environ["FX2_LIBUSB01_BOARD"]


def launch(*options, command):
    return subprocess.run([LAUNCHER, *options, "--", *command], capture_output=True, text=True,
                          timeout=30, stdin=subprocess.DEVNULL)


def program_lines(result):
    """What the program printed, without the request log that shares standard output."""
    return [line for line in result.stdout.splitlines()
            if not line.startswith(("request ", "board "))]


class TheNode(unittest.TestCase):
    def test_answers_as_the_table_says(self):
        result = launch(command=[ANSWERS, "/dev/bus/usb/001/002"])
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(program_lines(result), usbfs_table.expected("testbed"))

    def test_a_board_pulled_out_is_gone_for_read_too(self):
        # A file opened before the board was pulled: read() fails as every ioctl does. (Opened
        # and read in one process: umockdev's preload serves a node only to the process that
        # opened it.)
        reader = ("import os, sys, time\n"
                  "node = os.open('/dev/bus/usb/001/002', os.O_RDONLY)\n"
                  "print('open', file=sys.stderr, flush=True)\n"
                  "for _ in range(100):\n"
                  "    try:\n"
                  "        os.read(node, 64)\n"
                  "    except OSError as error:\n"
                  "        print(error.strerror); break\n"
                  "    time.sleep(0.05)\n")
        process = subprocess.Popen([LAUNCHER, "--", "/usr/bin/python3", "-c", reader],
                                   stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                   stderr=subprocess.PIPE, text=True)
        self.assertEqual(process.stderr.readline(), "open\n")
        output, _ = process.communicate("unplug\n", timeout=20)
        self.assertIn("No such device", output)


class ALibusb01Program(unittest.TestCase):
    def test_lists_opens_and_sends_the_board_requests(self):
        result = launch("--port-a", "5A", "--boards", "2", command=[LIBUSB01_BOARD, "C8"])
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        lines = program_lines(result)
        self.assertEqual(sorted(line for line in lines if line.startswith("bus ")), [
            "bus 001 device 001: ID 1d6b:0002 class 09, 1 configuration(s), 1 interface(s), 0 mA",
            "bus 001 device 002: ID 04b4:8613 class ff, 1 configuration(s), 1 interface(s), "
            "100 mA",
            "bus 001 device 003: ID 04b4:8613 class ff, 1 configuration(s), 1 interface(s), "
            "100 mA",
        ])
        self.assertEqual([line for line in lines if not line.startswith("bus ")], [
            "interface 0 has no driver", "product: fx2-control board",
            "mode: 2 bytes: 54 09", "write B: 2 bytes: 00 00", "read A: 2 bytes: 5A 00",
            "read B: 2 bytes: C8 00",
        ])
        self.assertIn("C0 02 00C8 0001 0002 WRITE_PORT", result.stdout)


if __name__ == "__main__":
    unittest.main()
