"""The library's example program and the Python module against the board on the kernel's USB
stack, once each: the library's users meet a real usbfs as fx2ctl does."""

import os
import pathlib
import re
import subprocess
import tempfile

from guest_board import SETTINGS, SOURCE, STAGE, Board, check, run

PYTHON = "/usr/bin/python3"


def library_example():
    """docs/library.md's complete example, built in the guest with pkg-config alone against the
    staged library, reads port A of the board."""
    text = (SOURCE / "docs" / "library.md").read_text()
    source = re.search(r"```c\n(.*?)```", text.split("## A complete example", 1)[1], re.S).group(1)
    scratch = pathlib.Path(tempfile.mkdtemp(prefix="board-example-"))
    (scratch / "board-example.c").write_text(source)
    env = dict(os.environ)
    env["PKG_CONFIG_PATH"] = str(next(STAGE.rglob("fx2control.pc")).parent)
    flags = subprocess.run(["pkg-config", "--define-prefix", "--cflags", "--libs", "fx2control"],
                           env=env, capture_output=True, text=True, check=True).stdout.split()
    run(["cc", str(scratch / "board-example.c"), *flags, "-o", str(scratch / "board-example")],
        timeout=120, check_status=0, env=env)
    env["LD_LIBRARY_PATH"] = next(f for f in flags if f.startswith("-L"))[2:]
    with Board("--port-a", "5A") as board:
        board.device()
        printed = run([str(scratch / "board-example")], env=env, check_status=0).stdout
        check("04b4:8613 fx2-control board" in printed, "the example does not list the board")
        check("port A: 0x5A" in printed, "the example does not read 5A on port A")
        check(any("WRITE_PORT" in line and " 001F 0001 " in line for line in board.requests()),
              "the board's log has no write of 1F to port B")


def python_module():
    """import fx2control, open, write, read and the board's strings, through the kernel."""
    env = dict(os.environ)
    env["PYTHONPATH"] = str(STAGE / SETTINGS["python_dir"])
    script = (
        "import fx2control\n"
        "[info] = fx2control.list_boards()\n"
        "print(info.product, hex(info.vid), hex(info.pid))\n"
        "with fx2control.open() as b:\n"
        "    b.write('B', 0x1F)\n"
        "    print('A', hex(b.read('A')), 'B', hex(b.read('B')))\n")
    with Board("--port-a", "5A") as board:
        board.device()
        printed = run([PYTHON, "-c", script], env=env, check_status=0).stdout
        check("fx2-control board 0x4b4 0x8613" in printed, "list_boards does not show the board")
        check("A 0x5a B 0x1f" in printed, "the module does not read 5A on A and 1F on B")


TESTS = [("library_example_reads_the_board", library_example, 150),
         ("python_module_reads_the_board", python_module, 60)]
