"""The board as the kernel's GPIO chip (kernel/fx2-gpio.c), through Debian's libgpiod 1.6 tools
and its Python binding, beside fx2ctl, with usbtest around, unplugged and reloaded.

The module is the one built for this very kernel on the host (tests/vm/kernel_module.py), loaded
with insmod. Unplugging while a line is held leaves 6.1's gpiolib holding a use of the module
until reboot, so those cases run last (see TESTS)."""

import ctypes
import os
import pathlib
import random
import re
import select
import subprocess
import time

from guest_board import (CHIP_START, FIRMWARE, FX2CTL, SELDOM, SETTINGS, SOURCE, Board, check,
                         run, settle, wait_for)
from tests_faults import nth_of_the_program

MODULE = SETTINGS.get("module", "")
BINDING_RULE = "62-fx2-gpio.rules"
PYTHON = "/usr/bin/python3"
NAMES = [f"{port}{bit}" for port in "ABCDE" for bit in range(8)]


def offset(line):
    return NAMES.index(line)


def loaded_modules():
    return {line.split()[0]: line.split() for line in open("/proc/modules")}


def unload(name):
    if name in loaded_modules():
        run(["rmmod", name], check_status=0)


NO_USBTEST = pathlib.Path("/etc/modprobe.d/fx2vm-no-usbtest.conf")


def load(*parameters):
    """fx2-gpio fresh, and usbtest neither loaded nor loaded by udev for a new board (as on a
    system where only our driver matches it; usbtest_in_both_orders has both)."""
    NO_USBTEST.parent.mkdir(parents=True, exist_ok=True)
    NO_USBTEST.write_text("blacklist usbtest\n")
    unload("usbtest")
    unload("fx2_gpio")
    run(["modprobe", "usbcore"], check_status=0)
    run(["insmod", MODULE, *parameters], check_status=0)


def kernel_log_mark():
    """A line in the kernel's log, so that a test reads only what came after it."""
    mark = f"fx2vm-mark-{time.monotonic_ns()}"
    pathlib.Path("/dev/kmsg").write_text(mark + "\n")
    return mark


def kernel_log_since(mark):
    text = subprocess.run(["dmesg"], capture_output=True, text=True, check=True).stdout
    return text.split(mark, 1)[-1]


def check_no_oops(log):
    for bad in ("BUG:", "Oops", "general protection", "WARNING:", "INFO: task", "Call Trace"):
        check(bad not in log, f"the kernel's log shows {bad!r}:\n{log}")


def bound_driver(folder):
    link = pathlib.Path(f"/sys/bus/usb/devices/{folder.name}:1.0/driver")
    return link.resolve().name if link.exists() else None


def chip_of(folder, timeout=10.0):
    """gpiochipN under the board's interface, once fx2-gpio has it."""
    interface = pathlib.Path(f"/sys/bus/usb/devices/{folder.name}:1.0")

    def found():
        chips = sorted(interface.glob("gpiochip*")) if interface.exists() else []
        return chips[0].name if chips else None
    chip = wait_for("the board's GPIO chip", found, timeout)
    wait_for(f"/dev/{chip}", lambda: os.path.exists(f"/dev/{chip}"), timeout)
    return chip


def requests_named(board, code):
    """The board's log lines of one request (bRequest as the log prints it, e.g. 07)."""
    return [line for line in board.requests() if re.search(rf": [0-9A-F]{{2}} {code} ", line)]


def port_after(line, port):
    """A port's latch as the log line shows it after the request: PB=01."""
    match = re.search(rf"\bP{port}=([0-9A-F]{{2}})", line)
    return int(match.group(1), 16) if match else None


def enables_after(line, port):
    """A port's output enables as the log line shows them after the request: OE=00/01/..."""
    match = re.search(r"\bOE=((?:[0-9A-F]{2}/){4}[0-9A-F]{2})", line)
    return int(match.group(1).split("/")["ABCDE".index(port)], 16) if match else None


def gpioinfo_line(chip, line):
    """gpioinfo's words for one line: name, consumer, direction, ..."""
    info = subprocess.run(["gpioinfo", chip], capture_output=True, text=True).stdout
    match = re.search(rf'line\s+{offset(line)}:\s+(.*)', info)
    return match.group(1).replace('"', "").split() if match else []


def state_reads(board):
    return len(requests_named(board, "07"))


def wait_for_polling(board, since):
    """Until the board has been read thrice more than since: the line's request reads it once
    (its direction), the poller's first read is its starting level, and the next one shows the
    poller at work."""
    wait_for("the board polled", lambda: state_reads(board) >= since + 3)


class Monitor:
    """gpiomon ARGUMENTS..., its lines read as they come, killed if still running at the end."""

    def __init__(self, *arguments):
        print(f"$ gpiomon {' '.join(arguments)} &")
        # gpiomon's standard output is a pipe here, which its stdio would fill before writing.
        self.process = subprocess.Popen(["stdbuf", "-oL", "gpiomon", *arguments],
                                        stdout=subprocess.PIPE, bufsize=0)
        self.pending = b""

    def __enter__(self):
        return self

    def __exit__(self, *failure):
        if self.process.poll() is None:
            self.process.kill()
        self.process.wait(timeout=10)

    def events(self, count, timeout=10.0):
        """Up to count lines, split, within timeout."""
        lines = []
        deadline = time.monotonic() + timeout
        while len(lines) < count:
            if b"\n" in self.pending:
                line, self.pending = self.pending.split(b"\n", 1)
                lines.append(line.decode().split())
                continue
            ready = select.select([self.process.stdout], [], [],
                                  max(0.0, deadline - time.monotonic()))[0]
            data = os.read(self.process.stdout.fileno(), 4096) if ready else b""
            if not data:
                break
            self.pending += data
        return lines


def gpio_board_without_version_2_left_alone():
    """A board that stalls the features request (an older firmware): no chip, one log line."""
    load()
    mark = kernel_log_mark()
    with Board("--fault", nth_of_the_program(1) + ":stall") as board:
        folder = board.device()
        settle()
        log = kernel_log_since(mark)
        ours = [line for line in log.splitlines() if "fx2-gpio" in line]
        print("kernel log:\n  " + "\n  ".join(ours))
        check(len(ours) == 1 and "left alone" in ours[0], "not one line that says why")
        check(bound_driver(folder) != "fx2-gpio", "fx2-gpio bound a board it cannot drive")
        check(not list(pathlib.Path("/sys/bus/gpio/devices").glob("gpiochip*")),
              "a GPIO chip is there")
        check(any("STALL" in line for line in board.requests()), "the features request went out")
        # Nothing of it stands in the way of fx2ctl.
        run([FX2CTL, "write", "B", "1F"], check_status=0)


def gpio_chip_names_and_label():
    """gpiodetect and gpioinfo: one chip of 40 lines named A0 to E7, labelled with the bus path;
    gpiofind finds a line by its name. Unplugged while idle: no trace in the kernel's log, the
    chip gone, the module free to go."""
    load()
    mark = kernel_log_mark()
    with Board("--port-a", "5A") as board:
        folder = board.device()
        chip = chip_of(folder)
        detected = run(["gpiodetect"], check_status=0).stdout
        check(f"{chip} [fx2-control {folder.name}] (40 lines)" in detected,
              f"gpiodetect does not show {chip} labelled with {folder.name}")
        info = run(["gpioinfo", chip], check_status=0).stdout
        names = re.findall(r'line\s+\d+:\s+"([^"]*)"', info)
        check(names == NAMES, f"gpioinfo names the lines {names}")
        found = run(["gpiofind", "C5"], check_status=0).stdout.split()
        check(found == [chip, str(offset("C5"))], f"gpiofind C5 gives {found}")
    # Unplugged while idle: the chip goes, and nothing of the board holds the module.
    check(not gpio_chips(), "the chip stayed after the board went")
    check_no_oops(kernel_log_since(mark))
    run(["rmmod", "fx2_gpio"], check_status=0)


def gpio_get_and_set_against_the_log():
    """gpioget reads the pins' levels; gpioset changes just its pins through the change request
    (the log shows the latch after each); a released line keeps its level."""
    load()
    with Board("--port-a", "5A") as board:
        folder = board.device()
        chip = chip_of(folder)
        levels = run(["gpioget", chip, *[str(n) for n in range(8)]], check_status=0).stdout
        check(levels.split() == list("01011010"), f"gpioget A0..A7 gives {levels.split()}")
        run(["gpioset", chip, f"{offset('B0')}=1", f"{offset('B7')}=1"], check_status=0)
        run(["gpioset", chip, f"{offset('B7')}=0"], check_status=0)
        changes = requests_named(board, "05")
        check(changes, "the board's log shows no change of pins")
        check(port_after(changes[-1], "B") == 0x01,
              f"port B after the last change: {changes[-1]}")
        # No line is held now: B0 still drives 1, as fx2ctl reads it without a mode word.
        # The inputs of port B read as open pins, 1.
        read = int(run([FX2CTL, "--no-mode", "read", "B"], check_status=0).stdout, 16)
        check(read & 0x81 == 0x01, f"B0 or B7 changed when gpioset ended: port B {read:#04x}")


def gpio_on_the_firmware_board():
    """The board's own firmware, in the simulated chip, behind the driver: the same levels in,
    the same pins changed."""
    load()
    with Board("--firmware", str(FIRMWARE), "--port-a", "5A") as board:
        folder = board.device(product="fx2-control board", timeout=CHIP_START, interval=SELDOM)
        chip = chip_of(folder, timeout=CHIP_START)
        levels = run(["gpioget", chip, *[str(n) for n in range(8)]], check_status=0).stdout
        check(levels.split() == list("01011010"), f"gpioget A0..A7 gives {levels.split()}")
        run(["gpioset", chip, f"{offset('B0')}=1", f"{offset('B7')}=1"], check_status=0)
        run(["gpioset", chip, f"{offset('B7')}=0"], check_status=0)
        read = int(run([FX2CTL, "--no-mode", "read", "B"], check_status=0).stdout, 16)
        check(read & 0x81 == 0x01, f"port B is {read:#04x} on the firmware board")


def gpio_mixed_directions_in_one_port():
    """C0 an output and C1 an input at once: each request changes its own pin's direction."""
    load()
    with Board() as board:
        folder = board.device()
        chip = chip_of(folder)
        holder = subprocess.Popen(["gpioset", "--mode=wait", chip, f"{offset('C0')}=1"],
                                  stdin=subprocess.PIPE, text=True)
        try:
            wait_for("C0 held", lambda: gpioinfo_line(chip, "C0")[1:3] == ["gpioset", "output"])
            levels = run(["gpioget", chip, str(offset("C1"))], check_status=0).stdout.split()
            check(gpioinfo_line(chip, "C1")[1:3] == ["unused", "input"], "C1 is not an input")
            # An input of port C that nothing drives reads as an open pin.
            check(levels == ["1"], f"C1 reads {levels}")
            directions = requests_named(board, "06")
            check(directions and enables_after(directions[-1], "C") == 0x01,
                  f"port C's output enables after the last direction request: {directions}")
        finally:
            holder.communicate("\n", timeout=10)


def gpiomon_sees_edges_in_kind_and_order():
    """Pins typed into the launcher come out of gpiomon as edges, rising and falling in order;
    the board is read only while a line has edge detection on."""
    load()
    with Board("--port-a", "00") as board:
        folder = board.device()
        chip = chip_of(folder)
        idle = state_reads(board)
        time.sleep(0.3)
        check(state_reads(board) == idle, "the board is polled with no edge detection on")
        with Monitor("--num-events=4", "--format=%e %o", chip, str(offset("A3")),
                     str(offset("A5"))) as monitor:
            wait_for_polling(board, idle)
            events = []
            # A3 up, A5 up, A3 down, A5 down, each once the last has come out.
            for pins in ("08", "28", "20", "00"):
                board.send(f"a {pins}")
                events += monitor.events(1)
            monitor.process.wait(timeout=10)
        print(f"  events: {events}")
        expected = [["1", "3"], ["1", "5"], ["0", "3"], ["0", "5"]]
        check(events == expected, f"gpiomon saw {events}, not {expected}")
        # Rising edges alone: A3's fall between two rises gives no event.
        idle = state_reads(board)
        with Monitor("--rising-edge", "--num-events=2", "--format=%e %o", chip,
                     str(offset("A3"))) as monitor:
            wait_for_polling(board, idle)
            board.send("a 08")
            first = monitor.events(1)
            board.send("a 00")
            between = monitor.events(1, timeout=0.3)
            board.send("a 08")
            last = monitor.events(1)
            monitor.process.wait(timeout=10)
        check(first == last == [["1", "3"]] and not between,
              f"rising only: {first}, then {between} for the fall, then {last}")
        time.sleep(0.1)  # the launcher's log may trail the last request it answered
        polled = state_reads(board)
        time.sleep(0.3)
        check(state_reads(board) == polled, "the board is still polled after gpiomon ended")


EDGES = 40


def edge_latency_against_the_period():
    """Figures, not a check (bench/gpio_edge_latency.py runs it, the tests do not): from the
    launcher's pin change to gpiomon's event, at 1, 10 and 50 ms (the module's poll_ms); in the
    guest under TCG a request costs ~1 ms itself."""
    load()
    with Board("--port-a", "00") as board:
        folder = board.device()
        chip = chip_of(folder)
        for period in (1, 10, 50):
            pathlib.Path("/sys/module/fx2_gpio/parameters/poll_ms").write_text(f"{period}\n")
            idle = state_reads(board)
            latencies = []
            with Monitor(f"--num-events={EDGES}", "--format=%s.%n", chip,
                         str(offset("A0"))) as monitor:
                wait_for_polling(board, idle)
                for n in range(EDGES):
                    sent = time.clock_gettime(time.CLOCK_MONOTONIC)
                    board.send("a 01" if n % 2 == 0 else "a 00")
                    event = monitor.events(1, timeout=5)
                    check(event, f"no event for the change {n} at poll_ms={period}")
                    seconds, nanoseconds = event[0][0].split(".")
                    latencies.append(int(seconds) + int(nanoseconds) / 1e9 - sent)
                    # At a random phase of the poller's period, as a pin changes in use.
                    time.sleep(period / 1000 * (1.5 + random.random()) + 0.02)
            latencies.sort()
            print(f"poll_ms={period}: latency median {latencies[EDGES // 2] * 1000:.1f} ms, "
                  f"min {latencies[0] * 1000:.1f}, max {latencies[-1] * 1000:.1f} "
                  f"({EDGES} edges)")
        pathlib.Path("/sys/module/fx2_gpio/parameters/poll_ms").write_text("10\n")


def gpio_python_gpiod():
    """Debian's python3-libgpiod (1.6) drives and reads lines by name."""
    load()
    script = """
import gpiod, sys
chip = gpiod.Chip(sys.argv[1])
relay = chip.find_line('B2')
relay.request(consumer='relay', type=gpiod.LINE_REQ_DIR_OUT, default_vals=[1])
button = chip.find_line('A6')
button.request(consumer='button', type=gpiod.LINE_REQ_DIR_IN)
print(chip.label(), chip.num_lines(), button.get_value(), relay.get_value())
lamps = chip.find_lines(['B4', 'B5'])
lamps.request(consumer='lamps', type=gpiod.LINE_REQ_DIR_OUT, default_vals=[0, 1])
lamps.set_values([1, 0])
relay.set_value(0)
"""
    with Board("--port-a", "40") as board:
        folder = board.device()
        chip = chip_of(folder)
        printed = run([PYTHON, "-c", script, chip], check_status=0).stdout.strip()
        check(printed == f"fx2-control {folder.name} 40 1 1", f"Python printed {printed!r}")
        changes = [port_after(line, "B") for line in requests_named(board, "05")]
        # B2 set; B4 and B5 set, then swapped in one call; B2 cleared, its neighbours kept.
        check(changes[-3:] == [0x24, 0x14, 0x10], f"port B after each change: {changes}")


def gpioset_and_fx2ctl_on_one_port():
    """gpioset holds B0 while fx2ctl sets B1 and clears B7 of the same port: both changes stay,
    because neither side writes the pins it does not mean to change."""
    load()
    with Board() as board:
        folder = board.device()
        chip = chip_of(folder)
        run([FX2CTL, "write", "B", "0x80"], check_status=0)
        holder = subprocess.Popen(["gpioset", "--mode=wait", chip, f"{offset('B0')}=1"],
                                  stdin=subprocess.PIPE, text=True)
        try:
            wait_for("B0 set", lambda: any(port_after(line, "B") == 0x81
                                           for line in requests_named(board, "05")))
            run([FX2CTL, "--no-mode", "set", "B1=1", "B7=0"], check_status=0)
            read = run([FX2CTL, "--no-mode", "read", "B"], check_status=0).stdout
            check("0x03" in read.lower(), f"port B is {read.strip()}, not B0 and B1 set")
        finally:
            holder.communicate("\n", timeout=10)


def install_binding_rule():
    rules = pathlib.Path("/etc/udev/rules.d")
    rules.mkdir(parents=True, exist_ok=True)
    (rules / BINDING_RULE).write_text((SOURCE / "kernel" / BINDING_RULE).read_text())
    run(["udevadm", "control", "--reload"], check_status=0)


def remove_binding_rule():
    (pathlib.Path("/etc/udev/rules.d") / BINDING_RULE).unlink(missing_ok=True)
    run(["udevadm", "control", "--reload"], check_status=0)


def usbtest_in_both_orders():
    """usbtest matches the board too and udev loads it. With the binding rule fx2-gpio ends up
    with the board whichever comes first (without it usbtest keeps a board it took)."""
    unload("fx2_gpio")
    unload("usbtest")
    run(["modprobe", "usbtest"], check_status=0)
    try:
        install_binding_rule()
        with Board() as board:
            folder = board.device()
            check(bound_driver(folder) == "usbtest", "usbtest did not take the board")
            run(["insmod", MODULE], check_status=0)  # the order: usbtest, then fx2-gpio
            settle()
            wait_for("fx2-gpio bound", lambda: bound_driver(folder) == "fx2-gpio", 10)
            chip_of(folder)
        # Both loaded, usbtest registered first: it takes a new board; the rule hands it over.
        with Board() as board:
            folder = board.device()
            settle()
            wait_for("fx2-gpio bound", lambda: bound_driver(folder) == "fx2-gpio", 10)
            chip_of(folder)
        unload("fx2_gpio")
        # The other order: fx2-gpio first, usbtest after; fx2-gpio keeps the board.
        unload("usbtest")
        run(["insmod", MODULE], check_status=0)
        with Board() as board:
            folder = board.device()
            run(["modprobe", "usbtest"], check_status=0)
            settle()
            check(bound_driver(folder) == "fx2-gpio", f"{bound_driver(folder)} has the board")
            chip_of(folder)
    finally:
        remove_binding_rule()
        unload("usbtest")


def gpio_chips():
    return sorted(path.name for path in pathlib.Path("/sys/bus/gpio/devices").glob("gpiochip*"))


def meminfo(field):
    for line in open("/proc/meminfo"):
        if line.startswith(field + ":"):
            return int(line.split()[1])
    return 0


LIBC = ctypes.CDLL(None, use_errno=True)
SYS_FINIT_MODULE, SYS_DELETE_MODULE = 313, 176  # x86_64


def insmod_now(path):
    """insmod without starting a process (each costs ~50 ms under TCG)."""
    with open(path, "rb") as module:
        if LIBC.syscall(SYS_FINIT_MODULE, module.fileno(), b"", 0) != 0:
            raise OSError(ctypes.get_errno(), f"finit_module {path}")


def rmmod_now(name):
    if LIBC.syscall(SYS_DELETE_MODULE, name.encode(), os.O_NONBLOCK) != 0:
        raise OSError(ctypes.get_errno(), f"delete_module {name}")


def insmod_rmmod_cycles():
    """100 loads and unloads with a board attached, each probing it and making its chip, and a
    line's edge detection switched on and off in some: nothing left behind."""
    load()
    unload("fx2_gpio")
    with Board() as board:
        folder = board.device()
        irqs = len(os.listdir("/sys/kernel/irq"))
        slab = meminfo("Slab")
        started = time.monotonic()
        for cycle in range(100):
            insmod_now(MODULE)
            chip = wait_for("the chip", lambda: gpio_chips(), interval=0.005)[0]
            if cycle % 25 == 0:
                chip_of(folder)
                idle = state_reads(board)
                with Monitor(chip, "0"):
                    wait_for_polling(board, idle)
            rmmod_now("fx2_gpio")
            check(not gpio_chips(), f"cycle {cycle}: {gpio_chips()} left after rmmod")
        print(f"100 cycles in {time.monotonic() - started:.1f} s; interrupt descriptors {irqs} "
              f"-> {len(os.listdir('/sys/kernel/irq'))}, slab {slab} -> {meminfo('Slab')} kB")
        check(len(os.listdir("/sys/kernel/irq")) == irqs, "interrupt descriptors left behind")
        check(len(requests_named(board, "04")) == 100, "not one features request a load")


def unplug_while_watched():
    """Unplugged while gpiomon waits: no oops, the poller stops, the chip goes, and the board
    plugged in again works. 6.1's gpiolib warns about the interrupt still requested and mostly
    never wakes gpiomon; it ends only when killed."""
    load()
    mark = kernel_log_mark()
    board = Board()
    folder = board.device()
    chip = chip_of(folder)
    idle = state_reads(board)
    with Monitor(chip, "0") as monitor:
        wait_for_polling(board, idle)
        board.stop()
        time.sleep(0.5)
        log = kernel_log_since(mark)
        print("kernel log after the unplug:\n  " + log.strip().replace("\n", "\n  "))
        # 6.1's gpiolib mostly leaves gpiomon waiting for good; at times its wait fails with
        # "No such device". Either way it is gpiolib's, not the driver's: shown, not judged.
        ended = monitor.process.poll()
        print("gpiomon after the unplug: " +
              (f"ended ({ended})" if ended is not None else "waiting"))
    check(not gpio_chips(), "the chip stayed after the board went")
    check("Oops" not in log and "BUG:" not in log, "the kernel oopsed")
    warnings = [line for line in log.splitlines() if "WARNING:" in line]
    check(not any("fx2_gpio" in line or "fx2-gpio.c" in line for line in warnings),
          f"a warning in fx2-gpio itself: {warnings}")
    # The board plugged in again gets a chip that works, though the old one still dangles.
    with Board("--port-a", "01") as again:
        chip = chip_of(again.device())
        levels = run(["gpioget", chip, "0"], check_status=0).stdout.split()
        check(levels == ["1"], f"gpioget A0 on the board plugged in again gives {levels}")


def unplug_while_a_line_is_held():
    """gpioset --mode=wait holds B0 when the board goes: gpiolib says "REMOVING GPIOCHIP WITH
    GPIOS STILL REQUESTED" and keeps a use of the module for good (6.1); the driver's part is
    clean: no oops, no trace through fx2-gpio, and the next board gets a chip of its own."""
    mark = kernel_log_mark()
    board = Board()
    folder = board.device()
    chip = chip_of(folder)
    holder = subprocess.Popen(["gpioset", "--mode=wait", chip, f"{offset('B0')}=1"],
                              stdin=subprocess.PIPE, text=True)
    wait_for("B0 set", lambda: requests_named(board, "05"))
    board.stop()
    holder.communicate("\n", timeout=10)
    log = kernel_log_since(mark)
    print("kernel log after the unplug:\n  " + log.strip().replace("\n", "\n  "))
    check("REMOVING GPIOCHIP WITH GPIOS STILL REQUESTED" in log, "gpiolib said nothing")
    check("Oops" not in log and "BUG:" not in log, "the kernel oopsed")
    users = loaded_modules()["fx2_gpio"][2]
    print(f"fx2_gpio's use count after gpioset ended: {users}")
    with Board() as again:
        chip_of(again.device())
        run(["gpioget", chip_of(again.device()), "0"], check_status=0)


# In the order they run: those that unplug with a line or an edge still requested last.
TESTS = [
    ("gpio_board_without_version_2_left_alone", gpio_board_without_version_2_left_alone, 30),
    ("gpio_chip_names_and_label", gpio_chip_names_and_label, 30),
    ("gpio_get_and_set_against_the_log", gpio_get_and_set_against_the_log, 30),
    ("gpio_on_the_firmware_board", gpio_on_the_firmware_board, 90),
    ("gpio_mixed_directions_in_one_port", gpio_mixed_directions_in_one_port, 30),
    ("gpiomon_sees_edges_in_kind_and_order", gpiomon_sees_edges_in_kind_and_order, 30),
    ("gpio_python_gpiod", gpio_python_gpiod, 30),
    ("gpioset_and_fx2ctl_on_one_port", gpioset_and_fx2ctl_on_one_port, 30),
    ("usbtest_in_both_orders", usbtest_in_both_orders, 60),
    ("insmod_rmmod_cycles", insmod_rmmod_cycles, 120),
    ("unplug_while_watched", unplug_while_watched, 40),
    ("unplug_while_a_line_is_held", unplug_while_a_line_is_held, 40),
]
