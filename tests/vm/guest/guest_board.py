"""What the guest tests share: the settings the host left, commands that log what they did, and
the board on the kernel's USB stack (the launcher's --gadget job) with ways to wait for it."""

import json
import os
import pathlib
import signal
import subprocess
import tempfile
import time

RESULTS = pathlib.Path("/fx2vm-results")
SETTINGS = json.loads((RESULTS / "settings.json").read_text())
SOURCE = pathlib.Path(SETTINGS["source"])
STAGE = pathlib.Path(SETTINGS["stage"])
FX2CTL = str(STAGE / "bin" / "fx2ctl")
LAUNCHER = str(STAGE / "bin" / "fx2-virtual-board")
BOARD_IDS = ("04b4", "8613")
RULES = pathlib.Path("/etc/udev/rules.d")
FIRMWARE = STAGE / "share" / "fx2-control" / "fx2-control-firmware.ihx"
# A bound, not a measure: how long the firmware may take to start in the simulated chip. Its start
# runs the firmware's 0.5 s disconnect, which costs seconds of a guest under TCG on a busy machine.
# Meanwhile a test looks seldom, to leave the one vCPU to s51.
CHIP_START = 60
SELDOM = 0.5


class GuestTestFailure(AssertionError):
    pass


def check(condition, message):
    if not condition:
        raise GuestTestFailure(message)


def run(command, timeout=30, check_status=None, **options):
    """Runs command, prints it with what it said; check_status: the exit status it must have."""
    started = time.monotonic()
    result = subprocess.run(command, capture_output=True, text=True, timeout=timeout, **options)
    took = time.monotonic() - started
    print(f"$ {' '.join(command)}  ->  {result.returncode} in {took:.2f} s")
    for stream in (result.stdout, result.stderr):
        if stream.strip():
            print("  " + stream.rstrip().replace("\n", "\n  "))
    if check_status is not None:
        check(result.returncode == check_status,
              f"{command[0]} exited {result.returncode}, expected {check_status}")
    result.seconds = took
    return result


def wait_for(what, condition, timeout=15.0, interval=0.05):
    deadline = time.monotonic() + timeout
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() > deadline:
            raise GuestTestFailure(f"{what}: not within {timeout:.0f} s")
        time.sleep(interval)


def usb_devices(ids=BOARD_IDS):
    """sysfs folders of the USB devices with these IDs."""
    found = []
    devices = pathlib.Path("/sys/bus/usb/devices")  # once usbcore is loaded
    for folder in devices.iterdir() if devices.exists() else []:
        try:
            vendor = (folder / "idVendor").read_text().strip()
            product = (folder / "idProduct").read_text().strip()
        except OSError:
            continue
        if (vendor, product) == ids:
            found.append(folder)
    return found


def devnode(folder):
    bus = int((folder / "busnum").read_text())
    number = int((folder / "devnum").read_text())
    return f"/dev/bus/usb/{bus:03d}/{number:03d}"


def product_of(folder):
    try:
        return (folder / "product").read_text().strip()
    except OSError:
        return None


def settle():
    run(["udevadm", "settle", "--timeout=20"], timeout=30)


def install_rule(name, text):
    RULES.mkdir(parents=True, exist_ok=True)
    (RULES / name).write_text(text)
    run(["udevadm", "control", "--reload"], check_status=0)


def remove_rule(name):
    (RULES / name).unlink(missing_ok=True)
    run(["udevadm", "control", "--reload"], check_status=0)


class HostilePath:
    """A folder first on PATH with programs named as the launcher's helpers (modprobe, s51) that
    leave a mark when they run: as root the launcher must find its helpers in the system's own
    folders."""

    HELPERS = ("modprobe", "s51")

    def __init__(self):
        self.folder = pathlib.Path(tempfile.mkdtemp(prefix="fx2-hostile-path."))
        for helper in self.HELPERS:
            program = self.folder / helper
            program.write_text(f"#!/bin/sh\ntouch {self.folder}/{helper}.ran\nexit 1\n")
            program.chmod(0o755)
        self.env = dict(os.environ, PATH=f"{self.folder}:{os.environ.get('PATH', '')}")

    def check_unused(self):
        ran = sorted(mark.name for mark in self.folder.glob("*.ran"))
        check(not ran, f"the launcher ran a helper from its PATH as root: {ran}")


def check_launcher_left_nothing():
    """After a launcher ended: its gadgetfs or FunctionFS folder gone, the modules it loaded
    removed again (in the guest nothing else loads them; libcomposite stays while a gadget is
    left in configfs)."""
    loaded = [line.split()[0] for line in open("/proc/modules")]
    left = [name for name in ("gadgetfs", "usb_f_fs", "libcomposite", "configfs", "dummy_hcd")
            if name in loaded]
    check(not left, f"the launcher left its kernel modules loaded: {', '.join(left)}")
    left = sorted(str(folder) for pattern in ("fx2-gadgetfs.*", "fx2-functionfs.*")
                  for folder in pathlib.Path("/run").glob(pattern))
    check(not left, f"the launcher left {', '.join(left)}")


class Board:
    """fx2-virtual-board --gadget OPTIONS..., its request log in a file, its terminal a pipe."""

    def __init__(self, *options, ids=BOARD_IDS, env=None):
        self.ids = ids
        self.log_file = tempfile.NamedTemporaryFile("w+", prefix="board-", suffix=".log",
                                                    delete=False)
        print(f"board: {LAUNCHER} --gadget {' '.join(options)}")
        self.process = subprocess.Popen([LAUNCHER, "--gadget", *options], stdin=subprocess.PIPE,
                                        stdout=self.log_file, stderr=subprocess.STDOUT,
                                        text=True, env=env)

    def __enter__(self):
        return self

    def __exit__(self, *failure):
        self.stop(quiet=failure[0] is not None)

    def device(self, product=None, timeout=15.0, interval=0.05):
        """The board's sysfs folder once the kernel has it (with this product string) and udev
        has seen it. interval: how often to look (each look costs the one vCPU some time)."""
        def present():
            check(self.process.poll() is None,
                  f"the board's launcher ended ({self.process.returncode}): {self.log()}")
            for folder in usb_devices(self.ids):
                if product is None or product_of(folder) == product:
                    return folder
            return None
        started = time.monotonic()
        folder = wait_for("the board on the bus", present, timeout, interval)
        took = time.monotonic() - started
        print(f"board at {folder.name} ({devnode(folder)}) after {took:.2f} s")
        settle()
        return folder

    def send(self, line):
        self.process.stdin.write(line + "\n")
        self.process.stdin.flush()

    def log(self):
        return pathlib.Path(self.log_file.name).read_text(errors="replace")

    def requests(self):
        return [line for line in self.log().splitlines() if line.startswith("request ")]

    def stop(self, quiet=False):
        if self.process.poll() is None:
            self.process.send_signal(signal.SIGTERM)
            try:
                self.process.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        print("board's log:\n  " + self.log().rstrip().replace("\n", "\n  "))
        os.unlink(self.log_file.name)
        if not quiet:
            check(self.process.returncode == 0,
                  f"the board's launcher exited {self.process.returncode}")
            wait_for("the board gone from the bus", lambda: not usb_devices(self.ids), 10)
