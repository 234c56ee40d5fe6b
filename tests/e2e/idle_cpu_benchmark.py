"""Prints the CPU time fx2-virtual-board and fx2-control use while nobody touches the window:
first with the board closed, then with it open. A figure, not a test: run it by hand with
FX2_STAGE_DIR set to an installed tree (cmake --install <build> --prefix <build>/stage).

    FX2_STAGE_DIR=build/default/stage /usr/bin/python3 tests/e2e/idle_cpu_benchmark.py
"""

import os
import sys
import time

from harness.control_window import ControlWindow
from harness.desktop import DesktopSession
from harness.program import ProgramUnderTest, descendant_pids, installed_program

IDLE_SECONDS = 5.0
TICKS = os.sysconf("SC_CLK_TCK")


def cpu_seconds(pid):
    with open(f"/proc/{pid}/stat") as stat:
        fields = stat.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / TICKS  # utime + stime


def measure(label, processes):
    before = {name: cpu_seconds(pid) for name, pid in processes.items()}
    time.sleep(IDLE_SECONDS)
    for name, pid in processes.items():
        used = cpu_seconds(pid) - before[name]
        print(f"{label:12} {name:18} {used:6.2f} CPU-s in {IDLE_SECONDS:.0f} s "
              f"({100 * used / IDLE_SECONDS:5.1f} %)")


def main():
    desktop = DesktopSession().start()
    program = None
    try:
        program = ProgramUnderTest(desktop, [installed_program("fx2-virtual-board")])
        application = program.application()
        window = ControlWindow(desktop, application)
        window.fields()
        processes = {"fx2-virtual-board": program.pid,
                     "fx2-control": application.get_process_id()}
        assert processes["fx2-control"] in descendant_pids(program.pid)
        time.sleep(1.0)  # let start-up settle
        measure("board closed", processes)
        window.press("OpenUSB")
        window.read_message()
        window.dismiss_message()
        time.sleep(1.0)
        measure("board open", processes)
    finally:
        if program is not None:
            program.stop()
        desktop.stop()
    return 0


if __name__ == "__main__":
    sys.exit(main())
