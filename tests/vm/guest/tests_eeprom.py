"""The board's EEPROM through --gadget: the kernel enumerates a board named by its settings block
(its serial number and configuration string as the kernel reads them, in sysfs), a board whose
power a scheduled fault cuts comes back on the bus, and a blank chip whose part holds our
firmware as a C2 image boots it with no loader at all."""

import sys
import tempfile
import time

from guest_board import (CHIP_START, FIRMWARE, FX2CTL, SELDOM, SOURCE, Board, check, run,
                         usb_devices, wait_for)

sys.path.insert(0, str(SOURCE / "tests" / "virtual_board"))
from boot_images import c2_image_of, settings_block  # noqa: E402  the launcher tests' builder

PART_SIZE = 16384


def part_file(image):
    part = tempfile.NamedTemporaryFile(prefix="eeprom-", suffix=".bin", delete=False)
    part.write(image + b"\xff" * (PART_SIZE - len(image)))
    part.close()
    return part.name


def c0_with_settings(serial, name):
    header = bytes([0xC0, 0xB4, 0x04, 0x13, 0x86, 0x01, 0x00, 0x00])
    return header + settings_block(serial, name, [0, 0x81, 0, 0, 0], [0, 0xFF, 0, 0, 0])


def attribute(folder, name):
    path = folder / name
    return path.read_text().rstrip("\n") if path.exists() else None


def eeprom_settings_name_the_board_on_the_kernel():
    """The model with its part: the kernel reads the serial and the name, udev and usb-devices
    see them; port B at its stored level; a power cut puts the board back on the bus."""
    part = part_file(c0_with_settings("FX2-GUEST-1", "guest bench"))
    with Board("--eeprom", part, "--eeprom-fault", "power-loss-after:3") as board:
        folder = board.device()
        check(attribute(folder, "serial") == "FX2-GUEST-1",
              f"the kernel's serial is {attribute(folder, 'serial')}")
        check(attribute(folder, "configuration") == "guest bench",
              f"the kernel's configuration string is {attribute(folder, 'configuration')}")
        check(attribute(folder, "product") == "fx2-control board", "the product string changed")
        check("0x81" in run([FX2CTL, "--no-mode", "read", "B"], check_status=0).stdout,
              "port B is not at its stored level")
        # Four bytes written, the power gone after the third: the board leaves and comes back.
        run([sys.executable, "-c",
             "import usb.core\n"
             "board = usb.core.find(idVendor=0x04b4, idProduct=0x8613)\n"
             "try:\n"
             "    board.ctrl_transfer(0x40, 0xA2, 0x100, 0, bytes([1, 2, 3, 4]), timeout=2000)\n"
             "except usb.core.USBError as error:\n"
             "    print('refused', error)\n"], timeout=30)
        wait_for("the board's power cut", lambda: "stopped: the power was cut" in board.log(), 15)
        wait_for("the board back on the bus",
                 lambda: "re-plugged" in board.log() and usb_devices(), 15)
        back = board.device()
        check(attribute(back, "serial") == "FX2-GUEST-1", "the board came back otherwise")
    with open(part, "rb") as contents:
        kept = contents.read()[0x100:0x104]
    check(kept == bytes([1, 2, 3, 0xFF]), f"the part holds {kept.hex()} where the cut left it")


def eeprom_c2_image_boots_the_blank_board():
    """Our firmware as a C2 image with a settings block: the blank chip boots it through
    FunctionFS, with its serial, and fx2ctl works, with no fxload at all."""
    block = settings_block("FX2-GUEST-2", "booted", [0, 0, 0, 0, 0], [0, 0, 0, 0, 0])
    part = part_file(c2_image_of(FIRMWARE, 0x41, block))
    started = time.monotonic()
    with Board("--blank", "--eeprom", part, "--port-a", "5A") as board:
        folder = board.device(product="fx2-control board", timeout=CHIP_START, interval=SELDOM)
        print(f"booted from the EEPROM {time.monotonic() - started:.1f} s after the launcher started")
        check(attribute(folder, "serial") == "FX2-GUEST-2",
              f"the booted board's serial is {attribute(folder, 'serial')}")
        check(attribute(folder, "configuration") == "booted",
              f"its configuration string is {attribute(folder, 'configuration')}")
        check("5A" in run([FX2CTL, "read", "A"], check_status=0).stdout.upper(),
              "fx2ctl cannot read the booted board")
        check(not any(" A0 " in line for line in board.requests()), "something loaded it over USB")


TESTS = [
    ("eeprom_settings_name_the_board_on_the_kernel",
     eeprom_settings_name_the_board_on_the_kernel, 60),
    ("eeprom_c2_image_boots_the_blank_board", eeprom_c2_image_boots_the_blank_board, 120),
]
