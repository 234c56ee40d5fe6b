"""The board on another machine through usbip, both ends in the one guest: usbipd on the
loopback, the board bound to usbip-host and attached through vhci-hcd."""

import contextlib
import re
import subprocess
import time

from guest_board import (BOARD_IDS, CHIP_START, FX2CTL, SELDOM, Board, check, product_of, run,
                         usb_devices, wait_for)
from tests_blank import fxload
from tests_fx2ctl import watch


def start_usbip():
    run(["modprobe", "-a", "usbip-host", "vhci-hcd"], check_status=0)
    if subprocess.run(["pidof", "usbipd"], capture_output=True).returncode != 0:
        run(["usbipd", "-D", "-4"], check_status=0)
        time.sleep(0.2)


def imported():
    """The board as the importing side sees it, on a vhci bus."""
    for folder in usb_devices(BOARD_IDS):
        if "vhci_hcd" in str(folder.resolve()):
            return folder
    return None


def export_and_attach(exported):
    """exported: the board's bus id on the exporting side, such as 17-1 (vhci-hcd takes the
    first buses when it is loaded first)."""
    run(["usbip", "bind", "-b", exported], check_status=0)
    run(["usbip", "attach", "-r", "127.0.0.1", "-b", exported], check_status=0)
    folder = wait_for("the board on a vhci bus", imported, 15)
    print(f"imported as {folder.name}")
    run(["udevadm", "settle", "--timeout=20"])
    return folder


def detach_all():
    ports = run(["usbip", "port"]).stdout
    for port in re.findall(r"^Port (\d+):", ports, re.MULTILINE):
        run(["usbip", "detach", "-p", str(int(port))])


def unexport(exported):
    detach_all()
    run(["usbip", "unbind", "-b", exported])


@contextlib.contextmanager
def board_over_usbip(*options):
    """The board (fx2-virtual-board --gadget OPTIONS), exported and attached: yields the board,
    its bus id on the exporting side and its sysfs folder on the importing side."""
    start_usbip()
    with Board(*options) as board:
        exported = board.device().name
        try:
            yield board, exported, export_and_attach(exported)
        finally:
            unexport(exported)


def usbip_list_choose_read_write():
    with board_over_usbip("--port-a", "5A") as (_, _, folder):
        path = folder.name
        listed = run([FX2CTL, "list"], check_status=0).stdout
        check(any(path in line and "fx2-control board" in line for line in listed.splitlines()),
              f"list does not show the board at {path}")
        run([FX2CTL, "--board", path, "write", "B", "1F"], check_status=0)
        read = run([FX2CTL, "--board", path, "read", "A", "B"], check_status=0).stdout.upper()
        check("5A" in read and "1F" in read, "read through usbip gives other values")


def usbip_detach_during_watch():
    with board_over_usbip("--port-a", "5A") as (_, _, folder):
        watching = watch("A", "--interval", "200", board=folder.name)  # see tests_faults
        first = watching.stdout.readline()
        check("5A" in first.upper(), f"watch's first line: {first!r}")
        detach_all()
        watching.wait(timeout=10)
        stderr = watching.stderr.read()
        print(f"  watch exited {watching.returncode}: {stderr.strip()}")
        check(watching.returncode == 1 and "is gone" in stderr,
              "watch does not end with the board gone")


def usbip_blank_board_bound_again():
    with board_over_usbip("--blank", "--port-a", "5A") as (board, exported, blank):
        check(product_of(blank) is None, "the imported blank board names itself")
        fxload(blank)
        # The board left the bus and came back as a new device: the export ended with it.
        wait_for("the import gone", lambda: imported() is None, CHIP_START, SELDOM)
        board.device(product="fx2-control board", timeout=CHIP_START, interval=SELDOM)
        path = export_and_attach(exported).name
        read = run([FX2CTL, "--board", path, "read", "A"], check_status=0).stdout.upper()
        check("5A" in read, "the loaded board does not answer through usbip")


TESTS = [
    ("usbip_list_choose_read_write", usbip_list_choose_read_write, 40),
    ("usbip_detach_during_watch", usbip_detach_during_watch, 40),
    ("usbip_blank_board_bound_again", usbip_blank_board_bound_again, 150),
]
