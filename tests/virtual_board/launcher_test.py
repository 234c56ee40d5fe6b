"""fx2-virtual-board seen from outside: what it passes to the program, what it prints, what it
returns, with the program's own board path (board_probe) on the other end of the wire."""

import os
import queue
import random
import re
import signal
import subprocess
import sys
import tempfile
import threading
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
from harness import board_log  # noqa: E402  the end-to-end tests' reader of the log

LAUNCHER = os.environ.get("FX2_VIRTUAL_BOARD", "fx2-virtual-board")
PROBE = os.environ.get("FX2_BOARD_PROBE", "board_probe")
FIRMWARE = os.environ.get("FX2_FIRMWARE_IMAGE", "")  # empty where sdcc or s51 is missing
RUN_TIMEOUT = 20


def launch(options, command, env=None):
    return subprocess.run([LAUNCHER, *options, "--", *command], capture_output=True, text=True,
                          timeout=RUN_TIMEOUT, env=env, stdin=subprocess.DEVNULL)


def requests(stdout):
    return [line for line in stdout.splitlines() if line.startswith("request ")]


class ExitStatusAndEnvironment(unittest.TestCase):
    def test_returns_the_programs_exit_status(self):
        cases = [("exit 0", 0), ("exit 7", 7), ("kill -TERM $$", 128 + 15)]
        for script, status in cases:
            with self.subTest(script=script):
                self.assertEqual(launch([], ["sh", "-c", script]).returncode, status)

    def test_a_program_that_cannot_be_run_exits_127(self):
        result = launch([], ["/nonexistent/program"])
        self.assertEqual(result.returncode, 127)
        self.assertIn("cannot run", result.stderr)

    def test_the_program_runs_under_the_preload_with_the_testbed(self):
        result = launch([], ["sh", "-c", 'echo "$LD_PRELOAD"; ls "$UMOCKDEV_DIR/dev/bus/usb/001"'])
        self.assertIn("libumockdev-preload", result.stdout)
        self.assertIn("002", result.stdout.split())

    def test_a_reader_that_goes_ends_the_program_quietly_as_outside(self):
        script = "yes | head -1 >/dev/null; echo ${PIPESTATUS[0]}"
        outside = subprocess.run(["bash", "-c", script], capture_output=True, text=True,
                                 timeout=RUN_TIMEOUT)
        inside = launch([], ["bash", "-c", script])
        self.assertEqual(outside.stdout.split()[-1], str(128 + signal.SIGPIPE))
        self.assertEqual(inside.stdout.split()[-1], outside.stdout.split()[-1], inside.stderr)
        self.assertNotIn("Broken pipe", inside.stderr)

    def test_bad_options_exit_2_without_running_anything(self):
        result = launch(["--fault", "1:melt"], ["sh", "-c", "echo ran"])
        self.assertEqual(result.returncode, 2)
        self.assertNotIn("ran", result.stdout)
        self.assertRegex(result.stderr,
                         r"^fx2-virtual-board: --fault[^\n]*\nTry 'fx2-virtual-board --help'\.\n$")

    def test_help_names_every_option(self):
        result = subprocess.run([LAUNCHER, "--help"], capture_output=True, text=True,
                                timeout=RUN_TIMEOUT)
        self.assertEqual(result.returncode, 0)
        for option in ("--usb-id", "--port-a", "--no-board", "--deny-permission", "--fault",
                       "--unplug-after", "--firmware", "--boards", "--user", "--log", "--quiet",
                       "--help", "-v, --version"):
            self.assertIn(option, result.stdout)

    def test_a_testbed_that_cannot_be_made_is_one_line_and_exit_1(self):
        # umockdev aborts the process (SIGTRAP) when it cannot make its folder.
        result = launch([], ["true"], env=dict(os.environ, TMPDIR="/nonexistent"))
        self.assertEqual(result.returncode, 1, result.stderr)
        self.assertRegex(result.stderr,
                         r"^fx2-virtual-board: cannot make the testbed's folder: [^\n]*"
                         r"/nonexistent/[^\n]*\n$")

    def test_the_log_goes_to_a_file_or_nowhere_and_standard_output_is_the_programs(self):
        with tempfile.TemporaryDirectory() as scratch:
            path = os.path.join(scratch, "requests.log")
            logged = launch(["--log", path], [PROBE, "open", "read"])
            with open(path) as log:
                lines = log.read().splitlines()
        self.assertEqual(logged.stdout, "open ok\nread 0\n")
        self.assertEqual(len(lines), 1)
        self.assertRegex(lines[0], r"^request 1: C0 03 0000 0000 0002 READ_PORT -> 00 00 \|")
        quiet = launch(["--quiet"], [PROBE, "open", "read"])
        self.assertEqual((quiet.stdout, quiet.returncode), ("open ok\nread 0\n", 0))
        refused = launch(["--log", "/nonexistent/requests.log"], ["true"])
        self.assertEqual(refused.returncode, 1)
        self.assertIn("cannot open the log /nonexistent/requests.log", refused.stderr)


class RequestLog(unittest.TestCase):
    def probe(self, options, *steps, env=None):
        result = launch(options, [PROBE, *steps], env=env)
        self.assertEqual(result.returncode, 0, result.stderr)
        return result

    def test_each_request_is_logged_with_the_ports_after_it(self):
        result = self.probe(["--port-a", "5A"], "open", "mode", "write:1:31", "write:3:200",
                            "read")
        self.assertEqual(result.stdout.count("open ok"), 1)
        self.assertIn("read 90", result.stdout)  # 0x5A
        log = requests(result.stdout)
        self.assertEqual(len(log), 4, result.stdout)
        expected = [r"request 1: C0 00 0954 0000 0002 MODE -> 54 09 \| mode=0954 PA=5A/00 PB=00",
                    r"request 2: C0 02 001F 0001 0002 WRITE_PORT -> 00 00 \| .* PB=1F .* PD=00",
                    r"request 3: C0 02 00C8 0003 0002 WRITE_PORT -> 00 00 \| .* PB=1F .* PD=C8",
                    r"request 4: C0 03 0000 0000 0002 READ_PORT -> 5A 00 \|"]
        for line, pattern in zip(log, expected):
            self.assertRegex(line, pattern)

    def test_scheduled_faults_strike_the_request_they_name(self):
        cases = [  # options, the probe's reads, the log's outcomes
            (["--fault", "2:stall"], ["read -1", "read 0"], ["STALL", "00 00"]),
            # Only port A's byte (00) comes; the other keeps what the mode reply left (09).
            (["--fault", "2:short"], ["read 2304"], [r"00 \(short reply\)"]),
            (["--fault", "2:no-answer"], ["read -1", "read 0"], ["NO ANSWER", "00 00"]),
        ]
        for options, reads, outcomes in cases:
            with self.subTest(options=options):
                result = self.probe(options, "open", "mode", *(["read"] * len(reads)))
                self.assertEqual([l for l in result.stdout.splitlines() if l.startswith("read")],
                                 reads)
                for line, outcome in zip(requests(result.stdout)[1:], outcomes):
                    self.assertRegex(line, f"-> {outcome} \\|")

    def test_unplug_after_a_request(self):
        result = self.probe(["--unplug-after", "1"], "open", "mode", "read", "open")
        self.assertIn("mode 2388", result.stdout)  # 0x0954
        self.assertIn("read -1", result.stdout)
        self.assertTrue(result.stdout.rstrip().endswith("open failed"), result.stdout)
        self.assertIn("unplugged", result.stdout)

    def test_other_usb_ids_are_seen_only_by_a_program_told_to_look_for_them(self):
        other_ids = dict(os.environ, FX2_CONTROL_USB_IDS="1234:5678")
        self.assertIn("open ok", self.probe(["--usb-id", "1234:5678"], "open", env=other_ids).stdout)
        self.assertIn("open failed", self.probe(["--usb-id", "1234:5678"], "open").stdout)

    def test_no_board_and_permission_denied(self):
        self.assertIn("open failed", self.probe(["--no-board"], "open").stdout)
        denied = self.probe(["--deny-permission"], "open")
        self.assertIn("open failed", denied.stdout)
        self.assertRegex(denied.stderr, "(?i)permission")


class TerminalControl(unittest.TestCase):
    def test_port_a_unplug_and_plug_from_the_terminal(self):
        with tempfile.TemporaryDirectory() as scratch:
            go = [os.path.join(scratch, f"go{n}") for n in range(3)]
            launcher = subprocess.Popen(
                [LAUNCHER, "--", PROBE, "open", "mode", f"wait:{go[0]}", "read",
                 f"wait:{go[1]}", "read", f"wait:{go[2]}", "close", "open", "read"],
                stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
            try:
                self.step(launcher, 1, "a 3C", "port A pins changed", go[0])
                self.step(launcher, 2, "unplug", "unplugged", go[1])
                self.step(launcher, 3, "plug", "re-plugged", go[2])
                self.assertEqual(launcher.wait(timeout=RUN_TIMEOUT), 0)
                err = launcher.stderr.read()
                self.reader.join(RUN_TIMEOUT)
            finally:
                launcher.kill()
                launcher.wait(timeout=RUN_TIMEOUT)
        while not self.lines.empty():
            self.seen += self.lines.get()
        reads = [line for line in self.seen.splitlines() if line.startswith("read")]
        self.assertEqual(reads, ["read 60", "read -1", "read 60"], self.seen + err)

    seen = ""

    def step(self, launcher, pause, command, answer, go):
        """Once the probe waits for the pause-th time, types a command, waits for the board's
        answer in the log, then lets the probe on."""
        self.read_until(launcher, lambda: self.seen.count("waiting") >= pause, "the probe")
        launcher.stdin.write(command + "\n")
        launcher.stdin.flush()
        self.read_until(launcher, lambda: answer in self.seen, f"{answer!r} after {command!r}")
        open(go, "w").close()

    def read_until(self, launcher, condition, what):
        if not hasattr(self, "lines"):
            self.lines = queue.Queue()
            self.reader = threading.Thread(
                target=lambda: [self.lines.put(line) for line in launcher.stdout], daemon=True)
            self.reader.start()
        while not condition():
            try:
                self.seen += self.lines.get(timeout=RUN_TIMEOUT)
            except queue.Empty:
                self.fail(f"nothing from the launcher for {RUN_TIMEOUT} s, waiting for {what}")



class Running:
    """A launcher started in the background, its output gathered as it comes."""

    def __init__(self, options, command, stdout=subprocess.PIPE):
        self.process = subprocess.Popen([LAUNCHER, *options, "--", *command],
                                        stdin=subprocess.PIPE, stdout=stdout,
                                        stderr=subprocess.PIPE, text=True)
        self.out = ""
        self.err = ""
        self._lines = queue.Queue()
        self._readers = []
        for stream, name in ((self.process.stdout, "out"), (self.process.stderr, "err")):
            if stream is not None:
                reader = threading.Thread(target=self._gather, args=(stream, name), daemon=True)
                reader.start()
                self._readers.append(reader)

    def _gather(self, stream, name):
        for line in stream:
            self._lines.put((name, line))

    def _take(self, timeout):
        name, line = self._lines.get(timeout=timeout)
        setattr(self, name, getattr(self, name) + line)

    def wait_for(self, pattern, timeout=RUN_TIMEOUT):
        """Waits until stdout or stderr matches pattern; returns the match."""
        deadline = time.monotonic() + timeout
        while True:
            found = re.search(pattern, self.out) or re.search(pattern, self.err)
            if found:
                return found
            try:
                self._take(max(0.0, deadline - time.monotonic()))
            except queue.Empty:
                raise AssertionError(f"no {pattern!r} within {timeout} s:\n{self.out}{self.err}")

    def type(self, line):
        try:
            self.process.stdin.write(line + "\n")
            self.process.stdin.flush()
        except BrokenPipeError:
            status = self.finish()
            raise AssertionError(f"the launcher ended ({status}):\n{self.err[-2000:]}") from None

    def finish(self, timeout=RUN_TIMEOUT):
        """Waits for the launcher's end; returns its exit status."""
        status = self.process.wait(timeout=timeout)
        time.sleep(0.1)  # the last lines still on their way through the readers
        while not self._lines.empty():
            self._take(0)
        return status

    def kill(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()
        try:
            self.process.stdin.close()
        except BrokenPipeError:
            pass
        # A reader still reading holds its stream: whatever keeps the output open (a process
        # left behind) is what the test reports, not a hang here.
        for reader in self._readers:
            reader.join(timeout=1)
        if not any(reader.is_alive() for reader in self._readers):
            for stream in (self.process.stdout, self.process.stderr):
                if stream is not None:
                    stream.close()


def gone(pid):
    """True once the process has ended (a zombie nobody reaps counts as ended)."""
    try:
        with open(f"/proc/{pid}/stat") as stat:
            return stat.read().rsplit(")", 1)[1].split()[0] in ("Z", "X")
    except FileNotFoundError:
        return True


def eventually(condition, timeout=10):
    deadline = time.monotonic() + timeout
    while not condition():
        if time.monotonic() > deadline:
            return False
        time.sleep(0.05)
    return True


# Prints its pid and the testbed's folder, then waits for signals: what SIGTERM does to it is
# said by the first argument ("exit" or "ignore").
PATIENT_PROGRAM = ["/usr/bin/python3", "-c", """
import os, signal, sys, time
if sys.argv[1] == "ignore":
    signal.signal(signal.SIGTERM, signal.SIG_IGN)
else:
    signal.signal(signal.SIGTERM, lambda number, frame: (print("got", number, flush=True),
                                                           sys.exit(3)))
signal.signal(signal.SIGINT, lambda number, frame: (print("got", number, flush=True), sys.exit(3)))
print("program", os.getpid(), os.environ["UMOCKDEV_DIR"], flush=True)
while True:
    time.sleep(0.05)
"""]


class Signals(unittest.TestCase):
    def start(self, options=(), on_term="exit"):
        running = Running(list(options), [*PATIENT_PROGRAM, on_term])
        self.addCleanup(running.kill)
        found = running.wait_for(r"program (\d+) (\S+)")
        return running, int(found[1]), found[2]

    def test_sigint_and_sigterm_reach_the_program_which_ends_and_is_reaped(self):
        for number in (signal.SIGINT, signal.SIGTERM):
            with self.subTest(signal=number.name):
                running, program, folder = self.start()
                running.process.send_signal(number)
                self.assertEqual(running.finish(), 3)
                self.assertIn(f"got {int(number)}", running.out)
                self.assertTrue(gone(program))
                self.assertFalse(os.path.exists(folder))

    def test_a_program_that_ignores_sigterm_is_killed_after_the_grace_period(self):
        running, program, folder = self.start(on_term="ignore")
        started = time.monotonic()
        running.process.send_signal(signal.SIGTERM)
        self.assertEqual(running.finish(), 128 + signal.SIGKILL)
        self.assertGreaterEqual(time.monotonic() - started, 2.5)
        self.assertIn("did not end within 3 s", running.err)
        self.assertTrue(gone(program))
        self.assertFalse(os.path.exists(folder))

    def test_sigkill_to_the_launcher_ends_the_program_and_the_simulator_and_leaves_nothing(self):
        firmware = ["--firmware", FIRMWARE] if FIRMWARE else []
        for on_term in ("exit", "ignore"):
            with self.subTest(program=on_term + "s on SIGTERM"):
                running, program, folder = self.start(firmware, on_term)
                simulators = subprocess.run(["pgrep", "-P", str(running.process.pid), "-x", "s51"],
                                            capture_output=True, text=True).stdout.split()
                self.assertEqual(len(simulators), 1 if FIRMWARE else 0)
                running.process.kill()
                running.process.wait()
                for pid in [program, *map(int, simulators)]:
                    self.assertTrue(eventually(lambda: gone(pid)), f"{pid} still runs")
                self.assertTrue(eventually(lambda: not os.path.exists(folder)), folder)


@unittest.skipUnless(FIRMWARE, "the firmware is not built (no sdcc or s51)")
class HungSimulation(unittest.TestCase):
    # Takes endpoint 0 over as the firmware does (RENUM, the flags cleared, a DISCON pulse),
    # reads USBIRQ once, as the firmware does when it first looks for a SETUP packet, then loops
    # for ever.
    IMAGE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "hangs_on_setup.ihx")

    def test_a_firmware_that_never_answers_is_a_timeout_for_each_request(self):
        result = launch(["--firmware", self.IMAGE], [PROBE, "open", "mode", "read"])
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertIn("open ok\n", result.stdout)
        self.assertRegex(result.stderr, r"sending the mode word 0x0954: the board at 1-1 did not answer within 1000 ms")
        self.assertRegex(result.stdout, r"request 1: C0 00 0954 .* -> NO ANSWER \|")
        self.assertRegex(result.stdout, r"request 2: C0 03 0000 .* -> NO ANSWER \|")
        self.assertNotIn("stopped", result.stdout)  # the chip runs on, on the bus

    @unittest.skipUnless(FIRMWARE, "the firmware is not built (no sdcc or s51)")
    def test_a_simulator_that_hangs_is_a_timeout_then_the_board_leaves_the_bus_saying_so_once(self):
        with tempfile.TemporaryDirectory() as scratch:
            go = os.path.join(scratch, "go")
            # The simulator is given up on after 5 s; the probe's second wait lasts 5 s.
            running = Running(["--firmware", FIRMWARE],
                              [PROBE, "open", "mode", f"wait:{go}", "read", "wait:/nonexistent",
                               "read", "open"])
            self.addCleanup(running.kill)
            running.wait_for("waiting")
            simulator = subprocess.run(["pgrep", "-x", "-P", str(running.process.pid), "s51"],
                                       capture_output=True, text=True).stdout.split()
            self.assertEqual(len(simulator), 1, simulator)
            os.kill(int(simulator[0]), signal.SIGSTOP)
            open(go, "w").close()
            self.assertEqual(running.finish(), 0, running.err)
        self.assertIn("mode 2388\n", running.out)
        self.assertRegex(running.err, r"reading port A: the board at 1-1 did not answer within 1000 ms")
        self.assertRegex(running.out, r"request 2: C0 03 0000 .* -> NO ANSWER \|")
        self.assertEqual(running.out.count("stopped: "), 1, running.out)
        self.assertRegex(running.out, r"stopped: .*\nunplugged \|")
        self.assertTrue(running.out.endswith("read -1\nopen failed\n"), running.out)


class SeveralBoards(unittest.TestCase):
    def test_each_board_has_its_own_state_path_and_log_lines(self):
        with tempfile.TemporaryDirectory() as scratch:
            go = os.path.join(scratch, "go")
            running = Running(["--boards", "2"],
                              [PROBE, "open", "write:1:31", "close", "board:1", "open",
                               "write:1:200", f"wait:{go}", "read", "close"])
            self.addCleanup(running.kill)
            running.wait_for("waiting")
            running.type("2 a 3C")
            running.type("3 unplug")
            running.wait_for("there is no board 3")
            running.wait_for("board 2: port A pins changed")
            open(go, "w").close()
            self.assertEqual(running.finish(), 0, running.err)
        self.assertIn("board 1 at 1-1, board 2 at 1-2", running.err)
        self.assertIn("read 60", running.out)  # 0x3C, from the second board
        log = [line for line in running.out.splitlines() if line.startswith("board ")]
        self.assertRegex(log[0], r"^board 1: request 1: C0 02 001F 0001 .* PB=1F ")
        self.assertRegex(log[1], r"^board 2: request 1: C0 02 00C8 0001 .* PB=C8 ")
        self.assertRegex(log[2], r"^board 2: port A pins changed \| .* PA=3C/")
        self.assertRegex(log[3], r"^board 2: request 2: C0 03 .* -> 3C 00 \|")

    def test_the_end_to_end_tests_read_the_log_of_one_board_and_of_several(self):
        steps = [PROBE, "open", "write:1:31", "close", "board:1", "open", "write:3:200"]
        for boards, expected in ((1, [(1, 1, 0x1F, 0)]), (2, [(1, 1, 0x1F, 0), (2, 1, 0, 200)])):
            with self.subTest(boards=boards):
                result = launch(["--boards", str(boards)], steps)
                found = [(r.board, r.number, r.port_b, r.port_d)
                         for r in board_log.requests(result.stdout.splitlines())]
                self.assertEqual(found, expected, result.stdout)
        self.assertEqual([r.board for r in board_log.requests(result.stdout.splitlines(), board=2)],
                         [2])


class Endurance(unittest.TestCase):
    def test_a_long_line_is_refused_and_the_terminal_goes_on(self):
        with tempfile.TemporaryDirectory() as scratch:
            go = os.path.join(scratch, "go")
            running = Running([], [PROBE, "open", f"wait:{go}", "read"])
            self.addCleanup(running.kill)
            running.wait_for("waiting")
            running.process.stdin.write("x" * 8_000_000 + "\n")
            running.type("a 5A")
            running.wait_for("port A pins changed")
            open(go, "w").close()
            self.assertEqual(running.finish(), 0)
        self.assertEqual(running.err.count("was ignored"), 1, running.err)
        self.assertIn("read 90", running.out)

    def test_a_log_nobody_reads_never_holds_up_the_board(self):
        requests_made = 5000
        with tempfile.TemporaryDirectory() as scratch:
            program_output = os.path.join(scratch, "probe")
            unread, log = os.pipe()
            with os.fdopen(unread, "rb") as reader:
                running = Running([], ["sh", "-c", f'exec "$0" "$@" > {program_output}', PROBE,
                                       "open", f"reads:{requests_made}"], stdout=log)
                self.addCleanup(running.kill)
                os.close(log)
                # Nobody reads the log until the launcher has ended.
                self.assertEqual(running.finish(timeout=60), 0, running.err)
                written = reader.read().decode()
            with open(program_output) as probe:
                self.assertIn(f"reads {requests_made} 0", probe.read())
        dropped = re.search(r"(\d+) lines of the request log were dropped", running.err)
        self.assertTrue(dropped, running.err)
        self.assertEqual(written.count("\n") + int(dropped[1]), requests_made)

    def test_fast_unplug_and_plug_while_programs_reopen(self):
        # Three programs reopen the board every 2 ms, each libusb_init opening a udev monitor
        # and each libusb_exit closing it, while the board is pulled and put back every 0-2 ms:
        # without its workaround, umockdev's uevents abort the launcher within 1,000 cycles.
        rng = random.Random(12)
        with tempfile.TemporaryDirectory() as scratch:
            stop = os.path.join(scratch, "stop")
            reopen = f'"$0" reopen:{stop}'
            running = Running([], ["sh", "-c",
                                   f'echo "folder $UMOCKDEV_DIR"; {reopen} & {reopen} & {reopen}; '
                                   "wait", PROBE])
            self.addCleanup(running.kill)
            folder = running.wait_for(r"folder (\S+)")[1]
            for _ in range(2000):
                for command in ("unplug", "plug"):
                    time.sleep(rng.uniform(0, 0.002))
                    running.type(command)
            open(stop, "w").close()
            self.assertEqual(running.finish(), 0, running.err[-2000:])
        self.assertEqual(len(re.findall(r"reopened \d+ \d+", running.out)), 3, running.out)
        self.assertNotIn("cannot connect", running.err)
        self.assertFalse(os.path.exists(folder))

    def test_the_program_runs_with_a_fine_timer_slack(self):
        result = launch([], ["cat", "/proc/self/timerslack_ns"])
        self.assertEqual(result.stdout.strip(), "1")


@unittest.skipUnless(FIRMWARE, "the firmware is not built (no sdcc or s51)")
class FirmwareBehindTheBoard(unittest.TestCase):
    STEPS = ("open", "read", "mode", "write:1:31", "write:3:200", "write:0:119", "read",
             "write:5:1", "close")

    def test_the_firmware_logs_what_the_model_logs(self):
        model = launch(["--port-a", "A5"], [PROBE, *self.STEPS])
        firmware = launch(["--port-a", "A5", "--firmware", FIRMWARE], [PROBE, *self.STEPS])
        self.assertEqual(firmware.returncode, 0, firmware.stderr)
        self.assertEqual(firmware.stdout, model.stdout)
        self.assertEqual(len(requests(firmware.stdout)), 7, firmware.stdout)

    def test_a_replug_powers_the_chip_up_afresh_as_it_does_the_model(self):
        outputs = []
        for options in ([], ["--firmware", FIRMWARE]):
            with tempfile.TemporaryDirectory() as scratch:
                go = os.path.join(scratch, "go")
                running = Running(["--port-a", "A5", *options],
                                  [PROBE, "open", "mode", "write:1:31", f"wait:{go}", "open",
                                   "read"])
                self.addCleanup(running.kill)
                running.wait_for("waiting")
                running.type("a 3C")
                running.type("unplug")
                running.type("plug")
                running.wait_for("re-plugged")
                open(go, "w").close()
                self.assertEqual(running.finish(), 0, running.err)
                outputs.append(running.out)
        self.assertRegex(outputs[1], r"re-plugged \| mode=0000 PA=3C/00 PB=00 ")
        self.assertIn("read 60", outputs[1])
        self.assertEqual(outputs[1], outputs[0])

    # Version 2's requests as any libusb program makes them (pyusb here): the data stages to the
    # board reach the firmware as they reach the model, and a refused one stalls on the wire.
    VERSION_2 = (
        "import usb.core\n"
        "board = usb.core.find(idVendor=0x04b4, idProduct=0x8613)\n"
        "board.ctrl_transfer(0xC0, 0, 0x0954, 0, 2)\n"
        "board.ctrl_transfer(0x40, 5, 0, 1, bytes([0x81, 0x00, 0x02]))\n"
        "board.ctrl_transfer(0x40, 6, 0, 1, bytes([0x0F, 0x00]))\n"
        "print(bytes(board.ctrl_transfer(0xC0, 7, 0, 0, 64)).hex(' '))\n"
        "try:\n"
        "    board.ctrl_transfer(0x40, 5, 0, 9, bytes(3))\n"
        "except usb.core.USBError as error:\n"
        "    print('refused', error.errno)\n")

    def test_version_2s_data_stages_reach_the_firmware_as_they_reach_the_model(self):
        program = ["/usr/bin/python3", "-c", self.VERSION_2]
        model = launch(["--port-a", "A5"], program)
        firmware = launch(["--port-a", "A5", "--firmware", FIRMWARE], program)
        self.assertEqual(firmware.returncode, 0, firmware.stderr)
        self.assertEqual(firmware.stdout, model.stdout)
        printed = [line for line in model.stdout.splitlines() if not line.startswith("request ")]
        self.assertEqual(printed, ["a5 8f 00 00 00 00 83 00 00 00 00 f0 ff ff ff 54 09",
                                   "refused 32"])
        changes = [request for request in board_log.requests(model.stdout.splitlines())
                   if request.code == board_log.PROTOCOL["BOARD_CHANGE_PINS_REQUEST"]]
        self.assertEqual([(request.sent, request.outcome) for request in changes],
                         [(b"\x81\x00\x02", "(no data)"), (b"\x00\x00\x00", "STALL")])

    def test_the_simulator_runs_with_the_idle_wait_and_without_umockdev(self):
        show = 'tr "\\0" "\\n" < /proc/$(pgrep -x -P $PPID s51)/environ | grep -E "^(LD_PRELOAD|UMOCKDEV)"'
        result = launch(["--firmware", FIRMWARE], ["sh", "-c", show])
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertRegex(result.stdout, r"^LD_PRELOAD=\S*ucsim-idle-wait\.so\n$")


if __name__ == "__main__":
    unittest.main()
