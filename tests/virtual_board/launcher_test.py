"""fx2-virtual-board seen from outside: what it passes to the program, what it prints, what it
returns, with the program's own board path (board_probe) on the other end of the wire."""

import os
import queue
import subprocess
import tempfile
import threading
import unittest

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

    def test_bad_options_exit_2_without_running_anything(self):
        result = launch(["--fault", "1:melt"], ["sh", "-c", "echo ran"])
        self.assertEqual(result.returncode, 2)
        self.assertNotIn("ran", result.stdout)
        self.assertIn("--fault", result.stderr)

    def test_help_names_every_option(self):
        result = subprocess.run([LAUNCHER, "--help"], capture_output=True, text=True,
                                timeout=RUN_TIMEOUT)
        self.assertEqual(result.returncode, 0)
        for option in ("--usb-id", "--port-a", "--no-board", "--deny-permission", "--fault",
                       "--unplug-after", "--firmware", "--help"):
            self.assertIn(option, result.stdout)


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

    def test_the_simulator_runs_with_the_idle_wait_and_without_umockdev(self):
        show = 'tr "\\0" "\\n" < /proc/$(pgrep -x -P $PPID s51)/environ | grep -E "^(LD_PRELOAD|UMOCKDEV)"'
        result = launch(["--firmware", FIRMWARE], ["sh", "-c", show])
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertRegex(result.stdout, r"^LD_PRELOAD=\S*ucsim-idle-wait\.so\n$")

    def test_an_image_that_does_not_run_ends_the_launcher_before_the_program(self):
        with tempfile.NamedTemporaryFile(suffix=".ihx") as empty:
            result = launch(["--firmware", empty.name], ["sh", "-c", "echo ran"])
        self.assertEqual(result.returncode, 1)
        self.assertNotIn("ran", result.stdout)
        self.assertIn("did not start", result.stderr)


if __name__ == "__main__":
    unittest.main()
