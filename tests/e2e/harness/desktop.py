"""A private desktop for one test file: an X server, a session bus and the accessibility bus."""

import os
import subprocess

from . import bounded

AT_SPI_BUS_LAUNCHER = "/usr/libexec/at-spi-bus-launcher"
AT_SPI_REGISTRY = "/usr/libexec/at-spi2-registryd"
STEP_TIMEOUT = 10.0


class DesktopSession:
    """Starts Xvfb, dbus and AT-SPI in that order; stop() ends all of them.

    pyatspi connects once per process and keeps that connection, so a test file shares one
    session among its tests and starts a fresh program for each."""

    def __init__(self):
        self.processes = []
        self.env = None

    def start(self):
        try:
            self._start()
        except BaseException:
            self.stop()
            raise
        return self

    def _start(self):
        env = {key: value for key, value in os.environ.items()
               if key not in ("DISPLAY", "WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS",
                              "AT_SPI_BUS_ADDRESS", "SESSION_MANAGER", "XAUTHORITY")}
        read_end, write_end = os.pipe()
        # -displayfd lets the server pick a free display and tell us which; -noreset keeps
        # each new client from costing a server reset.
        xvfb = bounded.start_in_own_group(
            ["Xvfb", "-displayfd", str(write_end), "-noreset", "-nolisten", "tcp",
             "-screen", "0", "1024x768x24"],
            pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.processes.append(xvfb)
        os.close(write_end)
        with os.fdopen(read_end) as display_pipe:
            display = bounded.read_line(display_pipe, STEP_TIMEOUT, "Xvfb's display number")
        env["DISPLAY"] = f":{display}"

        dbus = bounded.start_in_own_group(
            ["dbus-daemon", "--session", "--nofork", "--nopidfile", "--print-address=1"],
            env=env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        self.processes.append(dbus)
        env["DBUS_SESSION_BUS_ADDRESS"] = bounded.read_line(
            dbus.stdout, STEP_TIMEOUT, "the session bus address")

        env["QT_LINUX_ACCESSIBILITY_ALWAYS_ON"] = "1"
        env["QT_QPA_PLATFORM"] = "xcb"
        env["NO_AT_BRIDGE"] = "0"
        for program in ([AT_SPI_BUS_LAUNCHER, "--launch-immediately"], [AT_SPI_REGISTRY]):
            self.processes.append(bounded.start_in_own_group(
                program, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))

        # pyatspi reads the buses from the environment when it is first imported.
        os.environ.update({key: env[key] for key in
                           ("DISPLAY", "DBUS_SESSION_BUS_ADDRESS",
                            "QT_LINUX_ACCESSIBILITY_ALWAYS_ON")})
        self.env = env
        from . import accessibility
        bounded.wait_until(accessibility.registry_answers, STEP_TIMEOUT,
                           "the accessibility registry")

    def stop(self):
        """Stops everything in reverse order; returns the names of processes that would not go."""
        stubborn = []
        for process in reversed(self.processes):
            if not bounded.stop_group(process):
                stubborn.append(str(process.args[0]))
        self.processes = []
        return stubborn

    def screenshot(self, path):
        os.makedirs(os.path.dirname(path), exist_ok=True)
        subprocess.run(["/usr/bin/import", "-window", "root", path], env=self.env,
                       check=True, timeout=STEP_TIMEOUT,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
