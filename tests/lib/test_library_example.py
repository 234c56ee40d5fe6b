"""The complete example of docs/library.md, built as a user builds it, with pkg-config alone and
with CMake's find_package(fx2control) as the document shows, against the installed library, and
run against the installed fx2-virtual-board."""

import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
DOC = os.path.join(HERE, "..", "..", "docs", "library.md")
STAGE = os.environ.get("FX2_STAGE_DIR", "/usr")
sys.path.insert(0, os.path.join(HERE, "..", "e2e"))
from harness import board_log  # noqa: E402


def documented(section_heading, language):
    """The first block of LANGUAGE under SECTION_HEADING in docs/library.md."""
    with open(DOC) as doc:
        text = doc.read()
    section = text.split(section_heading, 1)[1]
    return re.search(r"```" + language + r"\n(.*?)```", section, re.S).group(1)


def example_source():
    return documented("## A complete example", "c")


# A user's project around the lines docs/library.md gives for CMake, which name the program
# my_rig; the example's flags as with pkg-config.
CMAKE_PROJECT = """cmake_minimum_required(VERSION 3.25)
project(my_rig C)
set(CMAKE_C_STANDARD 99)
set(CMAKE_C_STANDARD_REQUIRED ON)
set(CMAKE_C_EXTENSIONS OFF)
add_compile_options(-Wall -Wextra -pedantic -Werror)
add_executable(my_rig board-example.c)
"""


def pkg_config(*arguments, env):
    # A staged install sits elsewhere than the prefix it was built for: pkg-config takes the
    # prefix from where it finds the file.
    relocated = ["--define-prefix"] if STAGE != "/usr" else []
    return subprocess.run(["pkg-config", *relocated, *arguments, "fx2control"], env=env,
                          check=True, capture_output=True, text=True).stdout.split()


class LibraryExample(unittest.TestCase):
    def setUp(self):
        self.scratch = tempfile.mkdtemp(prefix="fx2-example-")
        self.addCleanup(shutil.rmtree, self.scratch)
        self.env = dict(os.environ)
        if STAGE != "/usr":
            # A staged install: pkg-config is told where its files are, the loader where the
            # library is, as for any library installed outside the system's paths.
            libdir = subprocess.run(["find", STAGE, "-name", "fx2control.pc"], check=True,
                                    capture_output=True, text=True).stdout.split()[0]
            self.env["PKG_CONFIG_PATH"] = os.path.dirname(libdir)
            self.env["LD_LIBRARY_PATH"] = pkg_config("--variable=libdir", env=self.env)[0]

    def write_source(self):
        source = os.path.join(self.scratch, "board-example.c")
        with open(source, "w") as out:
            out.write(example_source())
        return source

    def build(self):
        source = self.write_source()
        program = os.path.join(self.scratch, "board-example")
        subprocess.run(["cc", "-std=c99", "-Wall", "-Wextra", "-pedantic", "-Werror", source,
                        *pkg_config("--cflags", "--libs", env=self.env), "-o", program],
                       env=self.env, check=True)
        return program

    def build_with_cmake(self):
        self.write_source()
        with open(os.path.join(self.scratch, "CMakeLists.txt"), "w") as out:
            out.write(CMAKE_PROJECT + documented("## Building with it", "cmake"))
        binary = os.path.join(self.scratch, "build")
        # The installed package alone: no pkg-config, and no package registry that could name
        # a build tree.
        env = {name: value for name, value in self.env.items() if name != "PKG_CONFIG_PATH"}
        for step in (["-S", self.scratch, "-B", binary, f"-DCMAKE_PREFIX_PATH={STAGE}",
                      "-DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF"], ["--build", binary]):
            result = subprocess.run(["cmake", *step], env=env, capture_output=True, text=True)
            self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
            if "-S" in step:
                with open(os.path.join(binary, "CMakeCache.txt")) as cache:
                    found = re.search(r"^fx2control_DIR:PATH=(.*)$", cache.read(), re.M).group(1)
                self.assertTrue(
                    os.path.realpath(found).startswith(os.path.realpath(STAGE) + os.sep),
                    f"fx2control found in {found}, not in {STAGE}")
        return os.path.join(binary, "my_rig")

    def test_the_example_builds_and_drives_the_virtual_board(self):
        self.drives_the_virtual_board(self.build())

    def test_the_example_builds_with_find_package_and_drives_the_virtual_board(self):
        self.drives_the_virtual_board(self.build_with_cmake())

    def drives_the_virtual_board(self, program):
        launcher = os.path.join(STAGE, "bin", "fx2-virtual-board")
        result = subprocess.run([launcher, "--port-a", "5A", "--", program], env=self.env,
                                capture_output=True, text=True, timeout=60,
                                stdin=subprocess.DEVNULL)
        self.assertEqual(result.returncode, 0, result.stderr)
        printed = [line for line in result.stdout.splitlines()
                   if line.startswith(("board ", "port A"))
                   and not re.match(r"board \d+: ", line)]
        self.assertEqual(printed, ["board 0 at 1-1: 04b4:8613 fx2-control board",
                                   "port A: 0x5A"])
        requests = [(r.code, r.index, r.value)
                    for r in board_log.requests(result.stdout.splitlines())
                    if r.code in (board_log.MODE_REQUEST, board_log.WRITE_PORT_REQUEST,
                                  board_log.READ_PORT_REQUEST)]
        self.assertEqual(requests, [(board_log.MODE_REQUEST, 0, 0x0954),
                                    (board_log.WRITE_PORT_REQUEST, 1, 0x1F),
                                    (board_log.READ_PORT_REQUEST, 0, 0)])

    def test_without_a_board_it_says_why(self):
        program = self.build()
        launcher = os.path.join(STAGE, "bin", "fx2-virtual-board")
        result = subprocess.run([launcher, "--no-board", "--", program], env=self.env,
                                capture_output=True, text=True, timeout=60,
                                stdin=subprocess.DEVNULL)
        self.assertEqual(result.returncode, 1)
        self.assertIn("opening the board: no such board (no board attached: looked for the USB IDs",
                      result.stderr)


if __name__ == "__main__":
    unittest.main()
