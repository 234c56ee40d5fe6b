"""A board that fx2ctl flashed through the kernel's USB stack, plugged in again as a blank chip:
its boot ROM boots our firmware from the part with no loader, the kernel reads the serial
number and the name the flash gave it, udevd names it by its serial number, and every program
finds it by that: fx2ctl, Python, and the GPIO driver's chip label, as gpiodetect shows it."""

import os
import pathlib
import tempfile
import time

from guest_board import (CHIP_START, FX2CTL, SELDOM, SETTINGS, SOURCE, STAGE, Board, check,
                         devnode, install_rule, run, settle, wait_for)
from tests_gpio import NO_USBTEST, chip_of, load, unload

ACCESS_RULE = "60-fx2-control.rules"
PYTHON = "/usr/bin/python3"


def flashed_board_boots_named_by_its_serial_everywhere():
    install_rule(ACCESS_RULE, (SOURCE / "packaging" / ACCESS_RULE).read_text())
    load()
    try:
        check_flashed_board()
    finally:
        # As the tests after these found the guest: no GPIO driver, usbtest as udev loads it.
        unload("fx2_gpio")
        NO_USBTEST.unlink(missing_ok=True)


def check_flashed_board():
    part = tempfile.NamedTemporaryFile(prefix="flashed-", suffix=".bin", delete=False).name
    os.unlink(part)  # made blank by the launcher
    # The board model with a blank part, on the kernel's stack: fx2ctl flashes it through usbfs.
    with Board("--eeprom", part) as board:
        board.device()
        flashed = run([FX2CTL, "eeprom", "flash", "--serial", "VM-1", "--name", "guest rig",
                       "--power-on", "B0=1", "--force"], timeout=60, check_status=0).stdout
        check("settings: serial VM-1, name \"guest rig\", outputs at power-up: B0=1" in flashed,
              "fx2ctl did not say what the board boots next")
    # Plugged in again as a blank chip: its boot ROM reads the part.
    started = time.monotonic()
    with Board("--blank", "--eeprom", part, "--port-a", "5A") as board:
        folder = board.device(product="fx2-control board", timeout=CHIP_START, interval=SELDOM)
        print(f"booted from the EEPROM {time.monotonic() - started:.1f} s after the launcher "
              "started")
        check(not any(" A0 " in line for line in board.requests()), "something loaded it")
        check((folder / "serial").read_text().strip() == "VM-1", "the kernel has another serial")
        check((folder / "configuration").read_text().strip() == "guest rig",
              "the kernel has another name")
        settle()
        link = pathlib.Path("/dev/fx2-control/by-serial/VM-1")
        wait_for("udevd's name for it", link.exists, 10)
        check(os.path.realpath(link) == devnode(folder),
              f"{link} points at {os.path.realpath(link)}, not {devnode(folder)}")
        listed = run([FX2CTL, "list"], check_status=0).stdout
        check(f"0  {folder.name}  04b4:8613  fx2-control board  serial VM-1  name guest rig" in
              listed, "fx2ctl list shows it otherwise")
        check("0x5A" in run([FX2CTL, "--board", "serial:VM-1", "read", "A"],
                            check_status=0).stdout, "fx2ctl --board serial:VM-1 cannot read it")
        env = dict(os.environ, PYTHONPATH=str(STAGE / SETTINGS["python_dir"]))
        printed = run([PYTHON, "-c",
                       "import fx2control\n"
                       "with fx2control.open(board='serial:VM-1', mode=None) as b:\n"
                       "    print(repr(b), b.state().outputs[1] & 1, b.info().name)\n"],
                      env=env, check_status=0).stdout
        check(f"<fx2control.Board at {folder.name} serial='VM-1' open> 1 guest rig" in printed,
              "Python finds it otherwise, or B0 is not an output at power-up")
        chip = chip_of(folder)
        detected = run(["gpiodetect"], check_status=0).stdout
        check(f"{chip} [fx2-control {folder.name} VM-1] (40 lines)" in detected,
              "gpiodetect does not show the serial in the chip's label")
    os.unlink(part)


TESTS = [("flashed_board_boots_named_by_its_serial_everywhere",
          flashed_board_boots_named_by_its_serial_everywhere, 150)]
