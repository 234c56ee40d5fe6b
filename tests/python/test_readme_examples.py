"""The README's examples "From Python", each run as it stands against the virtual board."""

import re
import subprocess
from pathlib import Path

from conftest import (CHANGE, FEATURES, MODE, PYTHON, READ, STATE, WRITE, ScriptRun, launcher,
                      script_environment)
from harness import board_log

README = Path(__file__).resolve().parents[2] / "README.md"


def readme_section(title):
    return README.read_text().split(f"\n## {title}\n", 1)[1].split("\n## ", 1)[0]


def readme_examples():
    """The python blocks of the README's section "From Python", in order."""
    return re.findall(r"```python\n(.*?)```", readme_section("From Python"), re.DOTALL)


def pins_names():
    """The names file of the section "Pins", which the last example uses."""
    return re.findall(r"```\n(.*?)```", readme_section("Pins"), re.DOTALL)[0]


def run_example(code, tmp_path, *options):
    example = tmp_path / "example.py"
    example.write_text(code)
    result = subprocess.run([launcher(), *options, "--", PYTHON, "-u", str(example)],
                            capture_output=True, text=True, timeout=60, stdin=subprocess.DEVNULL,
                            env=script_environment())
    run = ScriptRun(result.returncode, result.stdout.splitlines(), result.stderr)
    assert run.returncode == 0, run.stderr
    return run


def test_there_are_five_examples():
    assert len(readme_examples()) == 5


def test_toggling_b_in_a_loop(tmp_path):
    run = run_example(readme_examples()[0], tmp_path, "--port-a", "5A")
    writes = [(r.index, r.value) for r in run.requests() if r.code == WRITE]
    assert writes == [(1, 0x01), (1, 0x00)] * 3


def test_logging_a_with_timestamps(tmp_path):
    run = run_example(readme_examples()[1], tmp_path, "--port-a", "5A")
    assert len(run.printed) == 5
    for line in run.printed:
        assert re.fullmatch(r"\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3} 0x5A", line), line


def test_two_boards(tmp_path):
    run = run_example(readme_examples()[2], tmp_path, "--boards", "2", "--port-a", "5A")
    assert run.printed == ["0 1-1 fx2-control board", "1 1-2 fx2-control board"]
    assert [(r.code, r.index) for r in run.requests(board=1)][-1] == (READ, 0)
    assert [(r.code, r.index, r.value) for r in run.requests(board=2)][-1] == (WRITE, 1, 0x5A)


def test_waiting_for_the_button_then_switching_the_relay(interactive, tmp_path):
    # The names of the README's "Pins" section, in the configuration folder it names.
    (tmp_path / "fx2-control").mkdir()
    (tmp_path / "fx2-control" / "lines.conf").write_text(pins_names())
    script = interactive(readme_examples()[3], "--port-a", "08",
                         env=script_environment(XDG_CONFIG_HOME=str(tmp_path)))
    script.wait_for("{'relay1': 1, 'lamp': 0, 'button': 1}")
    # The monitor's first read of port A (the level at its start) comes after get's read of
    # the whole board.
    script.wait_until(lambda lines: [r.index for r in board_log.requests(lines)
                                     if r.code == READ].count(0) >= 1, "the monitor's first read")
    script.type("a 00")
    run = script.finish()
    assert run.returncode == 0, run.stderr
    assert run.printed == ["{'relay1': 1, 'lamp': 0, 'button': 1}", "button falling"]
    wire = run.wire()
    assert wire[:4] == [(MODE, 0, 0x0954), (FEATURES, 0, 0), (CHANGE, 1, "01 02 00"),
                        (STATE, 0, 0)]
    assert wire[-1] == (CHANGE, 1, "00 00 01")


def test_waiting_for_the_button_in_asyncio(interactive, tmp_path):
    (tmp_path / "fx2-control").mkdir()
    (tmp_path / "fx2-control" / "lines.conf").write_text(pins_names())
    script = interactive(readme_examples()[4], "--port-a", "08",
                         env=script_environment(XDG_CONFIG_HOME=str(tmp_path)))
    script.wait_until(lambda lines: any(r.code == READ for r in board_log.requests(lines)),
                      "the monitor's first read")
    script.type("a 00")
    run = script.finish()
    assert run.returncode == 0, run.stderr
    assert run.printed == ["button falling"]


def test_the_examples_type_check_against_the_installed_stub(tmp_path):
    examples = []
    for number, code in enumerate(readme_examples()):
        examples.append(tmp_path / f"example_{number}.py")
        examples[-1].write_text(code)
    checked = subprocess.run([PYTHON, "-m", "mypy", "--strict", "--no-incremental",
                              "--cache-dir", str(tmp_path / "mypy"), *map(str, examples)],
                             capture_output=True, text=True, timeout=120,
                             env=script_environment())
    assert checked.returncode == 0, checked.stdout + checked.stderr
