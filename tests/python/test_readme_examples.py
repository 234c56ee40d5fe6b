"""The README's examples "From Python", each run as it stands against the virtual board."""

import re
import subprocess
from pathlib import Path

from conftest import PYTHON, READ, WRITE, ScriptRun, launcher, script_environment

README = Path(__file__).resolve().parents[2] / "README.md"


def readme_examples():
    """The python blocks of the README's section "From Python", in order."""
    text = README.read_text()
    section = text.split("\n## From Python\n", 1)[1].split("\n## ", 1)[0]
    return re.findall(r"```python\n(.*?)```", section, re.DOTALL)


def run_example(code, tmp_path, *options):
    example = tmp_path / "example.py"
    example.write_text(code)
    result = subprocess.run([launcher(), *options, "--", PYTHON, "-u", str(example)],
                            capture_output=True, text=True, timeout=60, stdin=subprocess.DEVNULL,
                            env=script_environment())
    run = ScriptRun(result.returncode, result.stdout.splitlines(), result.stderr)
    assert run.returncode == 0, run.stderr
    return run


def test_there_are_three_examples():
    assert len(readme_examples()) == 3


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
