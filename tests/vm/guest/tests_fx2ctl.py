"""fx2ctl through the kernel: every command, and as an ordinary user with and without the
access udevd grants the user at the seat."""

import pathlib
import subprocess
import time

from guest_board import (CHIP_START, FIRMWARE, FX2CTL, SELDOM, SETTINGS, Board, HostilePath,
                         check, run, settle)
from tests_enumeration import install_access_rule

SEAT_USER, OTHER_USER = 1000, 1001


def watch(*arguments, board=None):
    """fx2ctl [--board BOARD] watch ARGUMENTS..., its lines to be read as they come."""
    command = [FX2CTL, *(["--board", board] if board else []), "watch", *arguments]
    print(f"$ {' '.join(command)} &")
    return subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)


def fx2ctl_commands():
    with Board("--port-a", "5A") as board:
        board.device()
        listed = run([FX2CTL, "list"], check_status=0).stdout
        check("04b4:8613" in listed and "fx2-control board" in listed,
              "list does not show the board with its product string")
        check("0x0954" in run([FX2CTL, "mode"], check_status=0).stdout.lower().replace("x", "x"),
              "mode does not print the mode word")
        run([FX2CTL, "write", "B", "1F", "D", "C8"], check_status=0)
        check("5A" in run([FX2CTL, "read", "A"], check_status=0).stdout.upper(),
              "read A does not give the pins' 5A")
        check("1F" in run([FX2CTL, "read", "B"], check_status=0).stdout.upper(),
              "read B does not give the latch written")
        watching = watch("A", "--interval", "20", "--count", "2")
        first = watching.stdout.readline()
        board.send("a 3C")
        second = watching.stdout.readline()
        watching.wait(timeout=10)
        print(f"  {first.rstrip()}\n  {second.rstrip()}")
        check("5A" in first.upper() and "3C" in second.upper(),
              "watch did not see the pins change from 5A to 3C")
        check(watching.returncode == 0, f"watch exited {watching.returncode}")
        check(any("WRITE_PORT" in line and " 001F 0001 " in line for line in board.requests()),
              "the board's log has no write of 1F to port B")


def fx2ctl_on_the_firmware_board():
    """--gadget --firmware: the installed image in the simulated chip answers. It runs the guest's
    first s51, so that the later tests of the chip find it read over 9p already."""
    hostile = HostilePath()
    with Board("--firmware", str(FIRMWARE), "--port-a", "5A", env=hostile.env) as board:
        board.device(product="fx2-control board", timeout=CHIP_START, interval=SELDOM)
        simulators = run(["pgrep", "-x", "-P", str(board.process.pid), "s51"]).stdout.split()
        check(len(simulators) == 1, "no simulated chip runs under the launcher")
        run([FX2CTL, "write", "B", "1F"], check_status=0)
        read = run([FX2CTL, "read", "A", "B"], check_status=0).stdout.upper()
        check("5A" in read and "1F" in read, "the firmware board gives other values")
        check(any("WRITE_PORT" in line and " 001F 0001 " in line for line in board.requests()),
              "the board's log has no write of 1F to port B")
    hostile.check_unused()


def as_user(uid, *command):
    return run(["setpriv", f"--reuid={uid}", f"--regid={uid}", "--clear-groups", *command])


def fx2ctl_as_user_with_and_without_access():
    install_access_rule()
    # What logind writes for the seat's active session: udevd's uaccess builtin gives that user
    # an ACL on every device tagged uaccess.
    seats = pathlib.Path("/run/systemd/seats")
    seats.mkdir(parents=True, exist_ok=True)
    (seats / "seat0").write_text(f"ACTIVE=c1\nACTIVE_UID={SEAT_USER}\n")
    try:
        with Board("--port-a", "5A") as board:
            board.device()
            settle()
            allowed = as_user(SEAT_USER, FX2CTL, "read", "A")
            check(allowed.returncode == 0 and "5A" in allowed.stdout.upper(),
                  "the user at the seat cannot read the board")
            denied = as_user(OTHER_USER, FX2CTL, "read", "A")
            check(denied.returncode == 1, f"another user's fx2ctl exited {denied.returncode}")
            check("permission denied" in denied.stderr and "60-fx2-control.rules" in denied.stderr,
                  "another user is not told why")
    finally:
        (seats / "seat0").unlink()


def window_open_transfer_read_close():
    with Board("--port-a", "5A") as board:
        board.device()
        run([SETTINGS["window_test"]], timeout=60, check_status=0,
            env={"QT_QPA_PLATFORM": "offscreen", "PATH": "/usr/bin:/bin"})
        written = [line for line in board.requests() if "WRITE_PORT" in line]
        check(any(" 001F 0001 " in line for line in written) and
              any(" 00C8 0003 " in line for line in written),
              "the board's log does not show PB=1F and PD=200 written")
        check(any("READ_PORT -> 5A 00" in line for line in board.requests()),
              "the board's log shows no read of port A")


TESTS = [
    ("fx2ctl_commands", fx2ctl_commands, 40),
    ("fx2ctl_on_the_firmware_board", fx2ctl_on_the_firmware_board, 90),
    ("fx2ctl_as_user_with_and_without_access", fx2ctl_as_user_with_and_without_access, 40),
    ("window_open_transfer_read_close", window_open_transfer_read_close, 60),
]
