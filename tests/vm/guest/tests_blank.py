"""A blank board, loaded by Debian's fxload: by udevd through the opt-in rule, and by hand. A
loaded board comes back as a new device and fx2ctl works with no hand step; without the rule
nothing touches a blank board.

fxload writes up to 1 KB a request; the launcher puts a blank board on the bus through
FunctionFS for that (gadgetfs refuses a control write of more than 256 bytes)."""

import pathlib
import re
import time

from guest_board import (CHIP_START, FIRMWARE, FX2CTL, SELDOM, SETTINGS, STAGE, Board, check,
                         check_launcher_left_nothing, devnode, install_rule, product_of,
                         remove_rule, run, usb_devices, wait_for)
from tests_enumeration import check_sysfs_table, let_go_of_usbtest

AUTOLOAD_RULE = "61-fx2-control-firmware-autoload.rules"
# A firmware written as most firmware for this chip is, with IDs of its own (a test build:
# tests/firmware/typical/).
TYPICAL_FIRMWARE = (pathlib.Path(SETTINGS["build"]) / "tests" / "firmware" / "typical" /
                    "typical-firmware.ihx")
TYPICAL_IDS = ("1209", "0001")
# The same with the chip's IDs, leaving the bus as soon as it starts.
LEAVING_FIRMWARE = TYPICAL_FIRMWARE.with_name("typical-firmware-leaving.ihx")
FXLOAD = "/usr/sbin/fxload"
# The chip core's tables (emulator/chip/chip_core.cpp) as the composite layer shows them: the
# device descriptor exactly, the configuration's alternate settings without their endpoints
# (docs/virtual-board.md, "A blank board through FunctionFS").
BLANK_DESCRIPTORS = bytes.fromhex(
    "12010002ffffff40b404138600000000" "0001"
    "090224000101008032"
    "0904000000ffffff00" "0904000100ffffff00" "0904000200ffffff00")


def fxload(folder):
    """Debian's fxload on the board, as the rule runs it."""
    run([FXLOAD, "-t", "fx2lp", "-I", str(FIRMWARE), "-D", devnode(folder)], timeout=60,
        check_status=0)


def check_loaded_and_running(board, started):
    """The board back as a new device with the firmware's name, fx2ctl reading port A."""
    board.device(product="fx2-control board", timeout=CHIP_START, interval=SELDOM)
    print(f"back as a new device {time.monotonic() - started:.1f} s after the plug")
    check("5A" in run([FX2CTL, "read", "A"], check_status=0).stdout.upper(),
          "fx2ctl cannot read the loaded board")
    log = board.log().splitlines()
    check(any(line.startswith("re-enumerated as 04B4:8613") for line in log),
          "the board's log does not say it re-enumerated")
    # The load's writes as fxload sends them, more than 256 bytes each.
    lengths = [int(found.group(1), 16) for line in board.requests()
               if (found := re.search(r" A0 \S+ \S+ ([0-9A-F]{4}) ", line))]
    check(lengths and max(lengths) > 256, f"no write of more than 256 bytes came: {lengths}")


def blank_board_autoload_rule_loads_it():
    install_rule(AUTOLOAD_RULE, (STAGE / "share" / "fx2-control" / AUTOLOAD_RULE).read_text())
    try:
        with Board("--blank", "--port-a", "5A") as board:
            started = time.monotonic()
            check_loaded_and_running(board, started)
    finally:
        remove_rule(AUTOLOAD_RULE)


def check_blank(folder):
    check(product_of(folder) is None, "the blank board names itself")
    shown = (folder / "descriptors").read_bytes()
    check(shown == BLANK_DESCRIPTORS, f"the blank board shows the descriptors {shown.hex()}")


def blank_board_fxload_by_hand():
    """Loaded, then unplugged and plugged in again: blank once more (the load lived in RAM), and
    loaded again."""
    remove_rule(AUTOLOAD_RULE)
    with Board("--blank", "--port-a", "5A") as board:
        for plug in range(2):
            if plug:
                board.send("unplug")
                time.sleep(0.5)
                board.send("plug")
            blank = board.device()
            check_blank(blank)
            if not plug:
                # sysfs as the table has it (the testbed is held to the same), before the load
                # and after, with the firmware's descriptors.
                let_go_of_usbtest(blank)
                check_sysfs_table("blank", blank)
            started = time.monotonic()
            fxload(blank)
            check_loaded_and_running(board, started)
            if not plug:
                loaded = board.device(product="fx2-control board")
                let_go_of_usbtest(loaded)
                check_sysfs_table("loaded", loaded)
    check_launcher_left_nothing()


def blank_board_without_the_rule_stays_blank():
    remove_rule(AUTOLOAD_RULE)
    with Board("--blank") as board:
        folder = board.device()
        time.sleep(2)  # as long as a load through udevd takes to start
        check(product_of(folder) is None, "the blank board names itself")
        check(not any(" A0 " in line for line in board.requests()),
              "something sent the blank board a load request")


def check_typical(folder):
    shown = {name: (folder / name).read_text().strip()
             for name in ("manufacturer", "product", "bcdDevice", "bNumInterfaces")}
    print(f"back as {folder.name}: {shown}")
    check(shown == {"manufacturer": "Typical", "product": "SUDPTR firmware",
                    "bcdDevice": "0107", "bNumInterfaces": "1"},
          f"the firmware's descriptors as the kernel shows them: {shown}")


def blank_board_fxload_a_typical_firmware():
    """Interrupt-driven, its descriptors sent from SUDPTR: the kernel enumerates it under its
    own IDs, with its own strings and release. Loaded again with a build that leaves the bus at
    once, it comes back all the same. (fxload's last write does not fail here as it does on the
    testbed: FunctionFS has ended the write's status stage by the time the board has its byte.)"""
    remove_rule(AUTOLOAD_RULE)
    with Board("--blank") as board:
        blank = board.device()
        run([FXLOAD, "-t", "fx2lp", "-I", str(TYPICAL_FIRMWARE), "-D", devnode(blank)],
            timeout=60, check_status=0)
        folder = wait_for("the firmware back under its own IDs",
                          lambda: next(iter(usb_devices(TYPICAL_IDS)), None), CHIP_START, SELDOM)
        check_typical(folder)
        check(not usb_devices(), "the blank chip is still on the bus")
        run([FXLOAD, "-t", "fx2lp", "-I", str(LEAVING_FIRMWARE), "-D", devnode(folder)],
            timeout=60)
        check_typical(board.device(product="SUDPTR firmware", timeout=CHIP_START,
                                   interval=SELDOM))


TESTS = [
    ("blank_board_autoload_rule_loads_it", blank_board_autoload_rule_loads_it, 90),
    ("blank_board_fxload_by_hand", blank_board_fxload_by_hand, 90),
    ("blank_board_without_the_rule_stays_blank", blank_board_without_the_rule_stays_blank, 30),
    ("blank_board_fxload_a_typical_firmware", blank_board_fxload_a_typical_firmware, 90),
]
