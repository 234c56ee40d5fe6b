"""A blank board and the opt-in rule that loads the firmware into it: udevd runs fxload on the
plug; without the rule nothing touches it. A loaded board comes back as a new device and fx2ctl
works with no hand step.

fxload's load does not get through gadgetfs: fxload writes up to 1 KB a request, and gadgetfs
refuses a control write of more than 256 bytes (the size of its setup buffer) before the board
sees it. So the rule's run is proven up to fxload's first large write, and the load itself,
re-enumeration included, with a loader that writes 256 bytes at a time."""

import pathlib
import time

from guest_board import (CHIP_START, FIRMWARE, FX2CTL, SELDOM, STAGE, Board, check, install_rule,
                         product_of, remove_rule, run, wait_for)

AUTOLOAD_RULE = "61-fx2-control-firmware-autoload.rules"
LOADER = pathlib.Path(__file__).resolve().parent / "small_write_loader.py"


def load_in_small_writes(folder):
    bus, address = (folder / "busnum").read_text().strip(), (folder / "devnum").read_text().strip()
    run(["/usr/bin/python3", str(LOADER), str(FIRMWARE), bus, address], check_status=0)


def blank_board_autoload_rule_runs_fxload():
    install_rule(AUTOLOAD_RULE, (STAGE / "share" / "fx2-control" / AUTOLOAD_RULE).read_text())
    try:
        with Board("--blank", "--port-a", "5A") as board:
            board.device()
            wait_for("udevd's fxload holding the CPU",
                     lambda: any(" A0 E600 " in line for line in board.requests()), 15)
            wait_for("fxload's writes", lambda: sum(" A0 " in l for l in board.requests()) > 2, 15)
    finally:
        remove_rule(AUTOLOAD_RULE)


def blank_board_loaded_comes_back_as_a_new_device():
    with Board("--blank", "--port-a", "5A") as board:
        blank = board.device()
        check(product_of(blank) is None, "the blank board names itself")
        started = time.monotonic()
        load_in_small_writes(blank)
        board.device(product="fx2-control board", timeout=CHIP_START, interval=SELDOM)
        print(f"back as a new device {time.monotonic() - started:.1f} s after the load began")
        check("5A" in run([FX2CTL, "read", "A"], check_status=0).stdout.upper(),
              "fx2ctl cannot read the loaded board")
        log = board.log().splitlines()
        check(any(line.startswith("re-enumerated as 04B4:8613") for line in log),
              "the board's log does not say it re-enumerated")


def blank_board_without_the_rule_stays_blank():
    remove_rule(AUTOLOAD_RULE)
    with Board("--blank") as board:
        folder = board.device()
        time.sleep(2)  # as long as a load through udevd takes to start
        check(product_of(folder) is None, "the blank board names itself")
        check(not any(" A0 " in line for line in board.requests()),
              "something sent the blank board a load request")


TESTS = [
    ("blank_board_autoload_rule_runs_fxload", blank_board_autoload_rule_runs_fxload, 40),
    ("blank_board_loaded_comes_back_as_a_new_device",
     blank_board_loaded_comes_back_as_a_new_device, 90),
    ("blank_board_without_the_rule_stays_blank", blank_board_without_the_rule_stays_blank, 30),
]

