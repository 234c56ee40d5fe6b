"""usbtest, which a stock Debian kernel binds to 04b4:8613 by itself, changes nothing for the
board's requests on endpoint 0."""

import pathlib

from guest_board import FX2CTL, Board, check, run, wait_for


def usbtest_bound_changes_nothing():
    with Board("--port-a", "5A") as board:
        folder = board.device()
        interface = pathlib.Path(f"/sys/bus/usb/devices/{folder.name}:1.0")
        # udevd loads it from the modalias, as on a stock system; modprobe where it did not.
        if not (interface / "driver").exists():
            run(["modprobe", "usbtest"], check_status=0)
        driver = wait_for("usbtest bound to the interface",
                          lambda: (interface / "driver").exists() and
                          (interface / "driver").resolve().name, 10)
        print(f"interface {interface.name} bound to {driver}")
        check(driver == "usbtest", f"the interface is bound to {driver}")
        run([FX2CTL, "write", "B", "1F"], check_status=0)
        check("5A" in run([FX2CTL, "read", "A"], check_status=0).stdout.upper(),
              "read A fails with usbtest bound")


TESTS = [("usbtest_bound_changes_nothing", usbtest_bound_changes_nothing, 30)]
