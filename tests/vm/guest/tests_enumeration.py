"""The board as the kernel enumerates it, and udevd applying the project's access rule."""

import itertools
import os
import pathlib
import subprocess
import sys
import tempfile
import time

from guest_board import (BOARD_IDS, FX2CTL, LAUNCHER, SETTINGS, SOURCE, Board, HostilePath,
                         check, check_launcher_left_nothing, devnode, install_rule, run,
                         usb_devices, wait_for)

ACCESS_RULE = "60-fx2-control.rules"
TABLES = SOURCE / "tests" / "virtual_board"
SYSFS_TABLE = TABLES / "usb_sysfs_table.py"
PROGRAMS = pathlib.Path(SETTINGS["build"]) / "tests" / "virtual_board"
sys.path.insert(0, str(TABLES))

import usbfs_table  # noqa: E402


def install_access_rule():
    install_rule(ACCESS_RULE, (SOURCE / "packaging" / ACCESS_RULE).read_text())


def udev_tags(node):
    """The tags udevd gave the device, as udevadm info shows them (E: TAGS=:seat:uaccess:)."""
    info = run(["udevadm", "info", "--query=property", f"--name={node}"], check_status=0).stdout
    for line in info.splitlines():
        if line.startswith("TAGS="):
            return set(line[len("TAGS="):].strip(":").split(":"))
    return set()


def enumeration():
    hostile = HostilePath()
    with Board("--port-a", "5A", env=hostile.env) as board:
        folder = board.device(product="fx2-control board")
        check((folder / "manufacturer").read_text().strip() == "fx2-control",
              "the kernel read no manufacturer string")
        listed = run(["lsusb", "-d", ":".join(BOARD_IDS)], check_status=0).stdout
        check(":".join(BOARD_IDS) in listed, "lsusb does not list the board")
        verbose = run(["lsusb", "-v", "-d", ":".join(BOARD_IDS)], check_status=0).stdout
        check("fx2-control board" in verbose, "lsusb -v shows no product string")
        check("bInterfaceClass       255" in verbose, "lsusb -v shows no vendor interface")
    check_launcher_left_nothing()
    hostile.check_unused()


def let_go_of_usbtest(folder):
    """The kernel's usbtest takes the board's interface by itself; the table has it free."""
    interface = f"{folder.name}:1.0"
    if (pathlib.Path("/sys/bus/usb/devices") / interface / "driver").exists():
        pathlib.Path("/sys/bus/usb/drivers/usbtest/unbind").write_text(interface)


def bus_of(folder):
    return int((folder / "busnum").read_text())


def check_sysfs_table(kind, folder):
    """The kernel's sysfs of the board (its folder) and its root hub against the table the
    testbed is held to (tests/virtual_board/sysfs_test.py)."""
    result = run(["/usr/bin/python3", str(SYSFS_TABLE), "kernel", kind, str(bus_of(folder))])
    check(result.returncode == 0, f"the kernel shows the {kind} board otherwise than the table")


def usb_devices_blocks(output):
    return [block.splitlines() for block in output.strip("\n").split("\n\n")]


def sysfs_as_the_kernel_writes_it():
    with Board("--port-a", "5A") as board:
        folder = board.device(product="fx2-control board")
        let_go_of_usbtest(folder)
        check_sysfs_table("model", folder)
        kernel = usb_devices_blocks(run(["usb-devices"], check_status=0).stdout)
    # The testbed in this same guest, for usbutils to read both.
    testbed = usb_devices_blocks(run([LAUNCHER, "--port-a", "5A", "--", "usb-devices"],
                                     check_status=0).stdout)
    print("usb-devices: the testbed | the kernel")
    for left, right in itertools.zip_longest(sum(testbed, []), sum(kernel, []), fillvalue=""):
        print(f"  {left:<62} | {right}")
    check(len(testbed) == len(kernel) == 2, "usb-devices shows other devices")
    check(testbed[1] == kernel[1], "usb-devices shows the board otherwise in the testbed")
    differing = [line for line, other in zip(testbed[0], kernel[0]) if line != other]
    check(all(line.startswith(("P:", "S:")) for line in differing),
          f"the root hubs differ beyond the host controller's names: {differing}")


def usbfs_as_the_kernel_serves_it():
    """The kernel's node against the table the testbed's is held to (usbfs_table.py), and the
    libusb 0.1 program of tests/virtual_board on it."""
    with Board("--port-a", "5A") as board:
        folder = board.device(product="fx2-control board")
        let_go_of_usbtest(folder)
        answers = run([str(PROGRAMS / "usbfs_answers"), devnode(folder)], check_status=0)
        wanted = usbfs_table.expected("kernel", bus_of(folder))
        differing = [(got, want) for got, want in
                     itertools.zip_longest(answers.stdout.splitlines(), wanted)
                     if got != want]
        check(not differing, f"the kernel's node answers otherwise than the table: {differing}")
        listed = run([str(PROGRAMS / "libusb01_board"), "C8"], check_status=0).stdout
        check("bus 001 device 002: ID 04b4:8613 class ff" in listed and
              "read A: 2 bytes: 5A 00" in listed and "read B: 2 bytes: C8 00" in listed,
              "the libusb 0.1 program does not find and drive the board")


def gadget_runs_a_command_and_returns_its_status():
    # The command starts once the host has enumerated the board: the first try reads it (it
    # failed 2 times in 10 when the command started as soon as the board was on the bus).
    for attempt in range(5):
        ran = run([LAUNCHER, "--gadget", "--port-a", "5A", "--", "sh", "-c",
                   f"{FX2CTL} read A && exit 7"], timeout=30)
        check(ran.returncode == 7,
              f"try {attempt + 1}: the launcher exited {ran.returncode}, not the command's 7")
        check("0X5A" in ran.stdout.upper(), "the command did not read the board")
        check(not usb_devices(BOARD_IDS), "the board stayed on the bus after the command")
    check_launcher_left_nothing()


def gadget_command_runs_as_the_user_it_should():
    """sudo's user, not root; root when asked (--user root) or when root started it."""
    show = ["sh", "-c", 'echo "$(id -u) $(id -g) $HOME"']
    sudo = dict(os.environ, SUDO_UID="65534", SUDO_GID="65534", SUDO_USER="nobody")
    for options, env, shown in [((), sudo, "65534 65534 /nonexistent"),
                                (("--user", "root"), sudo, "0 0"),
                                (("--user", "nobody"), None, "65534 65534 /nonexistent"),
                                ((), None, "0 0")]:
        ran = run([LAUNCHER, "--gadget", *options, "--", *show], timeout=30, env=env)
        said = " ".join(line for line in ran.stdout.splitlines() if not line.startswith("request"))
        check(ran.returncode == 0 and said.startswith(shown),
              f"with {options} {'under sudo' if env else 'as root'}: {said!r}, not {shown!r}")


def gadget_guard_ends_a_command_left_behind():
    """The launcher killed outright (SIGKILL): a COMMAND that ignores SIGTERM is ended 3 s later
    by the guard, as without --gadget."""
    marker = pathlib.Path(tempfile.mkdtemp(prefix="fx2-guard.")) / "pid"
    script = f'trap "" TERM; echo $$ > {marker}; exec sleep 60'
    launcher = subprocess.Popen([LAUNCHER, "--gadget", "--", "sh", "-c", script],
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        pid = int(wait_for("the command's pid", lambda: marker.exists() and marker.read_text(),
                           timeout=20))
        launcher.kill()
        launcher.wait()
        killed = time.monotonic()
        wait_for("the command ended", lambda: not pathlib.Path(f"/proc/{pid}").exists(), 15)
        print(f"the command ended {time.monotonic() - killed:.1f} s after the launcher")
    finally:
        if launcher.poll() is None:
            launcher.kill()
        # What a launcher killed outright leaves (docs/virtual-board.md), for the tests after.
        run(["modprobe", "-r", "gadgetfs", "dummy_hcd"])
        for folder in pathlib.Path("/run").glob("fx2-gadgetfs.*"):
            folder.rmdir()
    check_launcher_left_nothing()


def gadget_log_to_a_file_or_nowhere():
    log = pathlib.Path(tempfile.mkdtemp(prefix="fx2-log.")) / "requests.log"
    logged = run([LAUNCHER, "--gadget", "--port-a", "5A", "--log", str(log), "--",
                  FX2CTL, "read", "A"], timeout=30, check_status=0)
    check(logged.stdout == "0x5A\n",
          f"standard output is not the command's alone: {logged.stdout!r}")
    check(any(" READ_PORT " in line for line in log.read_text().splitlines()),
          "the log file has no READ_PORT request")
    quiet = run([LAUNCHER, "--gadget", "--port-a", "5A", "--quiet", "--", FX2CTL, "read", "A"],
                timeout=30, check_status=0)
    check(quiet.stdout == "0x5A\n", f"--quiet: standard output is {quiet.stdout!r}")


def udev_rule_tags_the_board():
    install_access_rule()
    with Board() as board:
        node = devnode(board.device())
        check("uaccess" in udev_tags(node), f"udevd did not tag {node} uaccess")


def udev_rule_leaves_other_ids():
    install_access_rule()
    other = ("1234", "5678")
    with Board("--usb-id", ":".join(other), ids=other) as board:
        node = devnode(board.device())
        check("uaccess" not in udev_tags(node), f"udevd tagged {node} with other IDs uaccess")
        check(not usb_devices(BOARD_IDS), "a board with the default IDs is there too")


def gadget_job_says_what_it_lacks():
    as_user = run(["setpriv", "--reuid=1000", "--regid=1000", "--clear-groups", LAUNCHER,
                   "--gadget"])
    check(as_user.returncode == 1 and "needs root" in as_user.stderr,
          "an ordinary user is not told that --gadget needs root")
    for first, second, said in [
        ((), (), "gadgetfs is in use"),
        ((), ("--blank",), "dummy_udc.0 is in use by another gadget"),
        (("--blank",), (), "no USB device controller is free for gadgetfs"),
    ]:
        with Board(*first) as board:
            board.device()
            refused = run([LAUNCHER, "--gadget", *second], timeout=20)
            check(refused.returncode == 1 and said in refused.stderr,
                  f"a second board {' '.join(second)} is not told: {said}")
            loaded = [line.split()[0] for line in open("/proc/modules")]
            check("--blank" in first or "usb_f_fs" not in loaded,
                  "the refused board left usb_f_fs loaded")


TESTS = [
    ("enumeration", enumeration, 40),
    ("sysfs_as_the_kernel_writes_it", sysfs_as_the_kernel_writes_it, 40),
    ("usbfs_as_the_kernel_serves_it", usbfs_as_the_kernel_serves_it, 30),
    ("gadget_runs_a_command_and_returns_its_status",
     gadget_runs_a_command_and_returns_its_status, 60),
    ("gadget_command_runs_as_the_user_it_should", gadget_command_runs_as_the_user_it_should, 60),
    ("gadget_guard_ends_a_command_left_behind", gadget_guard_ends_a_command_left_behind, 40),
    ("gadget_log_to_a_file_or_nowhere", gadget_log_to_a_file_or_nowhere, 40),
    ("udev_rule_tags_the_board", udev_rule_tags_the_board, 30),
    ("udev_rule_leaves_other_ids", udev_rule_leaves_other_ids, 30),
    ("gadget_job_says_what_it_lacks", gadget_job_says_what_it_lacks, 30),
]
