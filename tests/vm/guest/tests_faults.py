"""The board's faults as the kernel reports them to fx2ctl."""

import time

from guest_board import BOARD_IDS, FX2CTL, Board, check, run, usb_devices, wait_for
from tests_fx2ctl import watch

DRIVER_TIMEOUT = 1.0  # the driver's own, not the kernel's 5 s
# The board counts every request it receives, the kernel's own at enumeration too: the language
# list, the product and the manufacturer strings. The program's first request is the next one.
ENUMERATION = 3


def nth_of_the_program(n):
    return str(ENUMERATION + n)


def fault_stall():
    with Board("--fault", nth_of_the_program(1) + ":stall") as board:
        board.device()
        refused = run([FX2CTL, "mode"])
        check(refused.returncode == 1, f"a stalled request: fx2ctl exited {refused.returncode}")
        check(any("STALL" in line for line in board.requests()), "the board's log shows no stall")
        # A stall ends that request only: the next one gets through.
        run([FX2CTL, "mode"], check_status=0)


def fault_no_answer():
    with Board("--port-a", "5A", "--fault", nth_of_the_program(2) + ":no-answer") as board:
        board.device()
        started = time.monotonic()
        unanswered = run([FX2CTL, "read", "A"])
        took = time.monotonic() - started
        check(unanswered.returncode == 1, f"fx2ctl exited {unanswered.returncode}")
        check(f"within {int(DRIVER_TIMEOUT * 1000)} ms" in unanswered.stderr,
              "fx2ctl does not say the board did not answer within the driver's timeout")
        check(DRIVER_TIMEOUT <= took < DRIVER_TIMEOUT + 2.5,
              f"the request took {took:.2f} s, not the driver's {DRIVER_TIMEOUT} s")
        check(any("NO ANSWER" in line for line in board.requests()), "the log shows no NO ANSWER")
        # The host gave the request up; the board takes the next one as on a bus.
        again = run([FX2CTL, "read", "A"], check_status=0)
        check("5A" in again.stdout.upper(), "the board does not answer after the unanswered one")


def fault_short_reply():
    with Board("--port-a", "5A", "--fault", nth_of_the_program(2) + ":short") as board:
        board.device()
        short = run([FX2CTL, "read", "A"])
        check(short.returncode == 1, f"a short reply: fx2ctl exited {short.returncode}")
        check(any("READ_PORT -> 5A (short reply)" in line for line in board.requests()),
              "the board's log shows no short reply")
        # Only the first byte travelled: the port's value never arrived whole.
        check(short.stdout.strip().upper() != "0X5A", "fx2ctl shows the whole value")


def fault_unplug_after():
    last = nth_of_the_program(3)  # watch's mode and two reads
    with Board("--port-a", "5A", "--unplug-after", last) as board:
        board.device()
        watching = watch("A", "--interval", "200")  # see unplug_during_watch_and_replug
        first = watching.stdout.readline()
        check("5A" in first.upper(), f"watch's first line: {first!r}")
        watching.wait(timeout=10)
        stderr = watching.stderr.read()
        print(f"  watch exited {watching.returncode}: {stderr.strip()}")
        check(watching.returncode == 1 and "is gone" in stderr,
              "the request after the last answered one does not fail with the board gone")
        wait_for("the board gone from the bus", lambda: not usb_devices(BOARD_IDS), 10)
        numbers = [line.split(":")[0] for line in board.requests()]
        check(numbers[-1:] == [f"request {last}"], f"the board's requests: {numbers}")
        check("unplugged |" in board.log(), "the board's log does not say it left the bus")


def unplug_during_watch_and_replug():
    with Board("--port-a", "A5") as board:
        board.device()
        # Between two reads: a read in flight when the board leaves fails as an I/O error
        # (LIBUSB_ERROR_IO), which the driver does not name as the board gone.
        watching = watch("A", "--interval", "200")
        first = watching.stdout.readline()
        check("A5" in first.upper(), f"watch's first line: {first!r}")
        board.send("unplug")
        watching.wait(timeout=10)
        stderr = watching.stderr.read()
        print(f"  watch exited {watching.returncode}: {stderr.strip()}")
        check(watching.returncode == 1, f"watch exited {watching.returncode}")
        check("is gone" in stderr, "watch does not say the board is gone")
        board.send("plug")
        board.device()
        again = run([FX2CTL, "read", "A"], check_status=0)
        check("A5" in again.stdout.upper(), "the re-plugged board does not answer")


TESTS = [
    ("fault_stall", fault_stall, 30),
    ("fault_no_answer", fault_no_answer, 30),
    ("fault_short_reply", fault_short_reply, 30),
    ("fault_unplug_after", fault_unplug_after, 30),
    ("unplug_during_watch_and_replug", unplug_during_watch_and_replug, 40),
]
