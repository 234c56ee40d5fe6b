"""The README's "Pins" section as a reader would try it: its names file in the configuration
folder, and each example run as it stands by the installed fx2ctl under the installed
fx2-virtual-board, printing what the README shows (the seconds of an edge aside)."""

import os
import re
import shutil
import tempfile
import unittest

from harness import board_log
from harness.launched import LaunchedCommand, line_names_env
from harness.program import installed_program

README = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "README.md")
SECONDS = re.compile(r"^\d+\.\d{9}\t")


def pins_section():
    with open(README) as readme:
        text = readme.read()
    return text.split("\n## Pins\n", 1)[1].split("\n## ", 1)[0]


def examples():
    """The names file, and each example as (commands, the lines they print)."""
    blocks = re.findall(r"```(\w*)\n(.*?)```", pins_section(), re.S)
    names = next(body for kind, body in blocks if kind == "")
    runs = []
    for kind, body in blocks:
        if kind == "sh":
            lines = body.splitlines()
            runs.append(([line[2:] for line in lines if line.startswith("$ ")],
                         [line for line in lines if not line.startswith("$ ")]))
    return names, runs


class ReadmePins(unittest.TestCase):
    def test_each_example_prints_what_the_readme_shows(self):
        names, runs = examples()
        self.assertEqual(len(runs), 2, "a relay example and a button example")
        config = tempfile.mkdtemp(prefix="fx2-config-")
        self.addCleanup(shutil.rmtree, config)
        env = line_names_env(config, names)
        env["PATH"] = os.path.dirname(installed_program("fx2ctl")) + ":" + env["PATH"]
        for commands, shown in runs:
            with self.subTest(example=commands[0]):
                # The button is up (A3 high) until the example waits for it.
                run = LaunchedCommand(["--port-a", "08"], ["sh", "-ec", "\n".join(commands)],
                                      env=env)
                if any(" mon " in command for command in commands):
                    run.wait_for(lambda: any(r.code == board_log.READ_PORT_REQUEST
                                             for r in run.requests()), "mon's first read")
                    run.type("a 00")
                self.assertEqual(run.finish(), 0, run.stderr.lines())
                printed = run.output()
                self.assertEqual(len(printed), len(shown), printed)
                for line, expected in zip(printed, shown):
                    if SECONDS.match(expected):
                        self.assertRegex(line, SECONDS)
                        line, expected = SECONDS.sub("", line), SECONDS.sub("", expected)
                    self.assertEqual(line, expected)


if __name__ == "__main__":
    unittest.main()
