"""What each installed program says about itself: --help, --version, a command line it does not
understand, its manual page, and the files that name the version."""

import email.utils
import os
import re
import subprocess
import unittest
import xml.etree.ElementTree as ElementTree

VERSION = os.environ["FX2_VERSION"]
PROGRAMS = {"fx2-control": os.environ["FX2_CONTROL"],
            "fx2-virtual-board": os.environ["FX2_VIRTUAL_BOARD"],
            "fx2ctl": os.environ["FX2CTL"]}
MAN_PAGE_DIR = os.environ["FX2_MAN_PAGE_DIR"]
SOURCE_DIR = os.environ["FX2_SOURCE_DIR"]

# No display at all, and a platform that aborts without one: an answer that needed the window
# system would fail here.
NO_DISPLAY = {key: value for key, value in os.environ.items()
              if key not in ("DISPLAY", "WAYLAND_DISPLAY")}
NO_DISPLAY["QT_QPA_PLATFORM"] = "xcb"


def run(program, *arguments):
    return subprocess.run([PROGRAMS[program], *arguments], env=NO_DISPLAY, capture_output=True,
                          text=True, timeout=20, stdin=subprocess.DEVNULL)


def man_page_source(program):
    with open(os.path.join(MAN_PAGE_DIR, f"{program}.1")) as page:
        return page.read()


def words_of(roff):
    """The page's text without roff's escapes for a minus sign and for fonts."""
    return re.sub(r"\\f[BIRP]", "", roff).replace("\\-", "-")


class CommandLines(unittest.TestCase):
    def test_version_help_and_a_wrong_option_need_no_display(self):
        for program in PROGRAMS:
            with self.subTest(program=program):
                version = run(program, "--version")
                self.assertEqual((version.returncode, version.stdout, version.stderr),
                                 (0, f"{program} {VERSION}\n", ""))
                usage = run(program, "--help")
                self.assertEqual((usage.returncode, usage.stderr), (0, ""))
                self.assertTrue(usage.stdout.startswith(f"Usage: {program} "), usage.stdout)
                wrong = run(program, "--no-such-option")
                self.assertEqual((wrong.returncode, wrong.stdout), (2, ""))
                self.assertRegex(wrong.stderr, f"^{program}: .*no-such-option")


class ManualPages(unittest.TestCase):
    def test_each_page_names_every_option_and_variable_its_help_names(self):
        for program in PROGRAMS:
            with self.subTest(program=program):
                usage = run(program, "--help").stdout
                page = words_of(man_page_source(program))
                options = set(re.findall(r"(?:^|[\s,])(--?[a-zA-Z][\w-]*)", usage, re.MULTILINE))
                variables = set(re.findall(r"\bFX2_[A-Z_]+\b", usage))
                self.assertTrue(options)
                for name in sorted(options | variables):
                    self.assertRegex(page, rf"(?<![\w-]){re.escape(name)}(?![\w-])",
                                     f"{name} is in --help but not in {program}(1)")

    def test_pages_render_without_a_warning(self):
        for program in PROGRAMS:
            with self.subTest(program=program):
                rendered = subprocess.run(
                    ["groff", "-man", "-ww", "-z", "-t", os.path.join(MAN_PAGE_DIR, f"{program}.1")],
                    capture_output=True, text=True, timeout=20)
                self.assertEqual((rendered.returncode, rendered.stderr), (0, ""))


class VersionEverywhere(unittest.TestCase):
    """The version is set once, in CMake; the histories kept by hand must start with it, and the
    manual pages carry the date of the changelog's newest entry."""

    def test_changelog_metainfo_and_pages_name_the_projects_version_and_date(self):
        with open(os.path.join(SOURCE_DIR, "debian", "changelog")) as changelog:
            first, signature = re.match(r"(.*)\n(?:.*\n)*? -- .*?>  (.*)\n", changelog.read()).groups()
        self.assertRegex(first, rf"^fx2-control \({re.escape(VERSION)}\) ")
        released = email.utils.parsedate_to_datetime(signature).date().isoformat()
        metainfo = ElementTree.parse(
            os.path.join(SOURCE_DIR, "packaging", "org.fx2control.Fx2Control.metainfo.xml"))
        release = metainfo.find("releases/release")
        self.assertEqual((release.get("version"), release.get("date")), (VERSION, released))
        pages = [name for name in os.listdir(MAN_PAGE_DIR) if re.search(r"\.[0-9]$", name)]
        self.assertEqual(len(pages), 4, pages)
        for page in pages:
            with self.subTest(page=page), open(os.path.join(MAN_PAGE_DIR, page)) as source:
                self.assertRegex(source.readline(),
                                 rf'^\.TH \S+ [0-9] "{released}" "fx2-control {re.escape(VERSION)}"')


if __name__ == "__main__":
    unittest.main(verbosity=2)
