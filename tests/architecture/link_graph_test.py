"""docs/architecture.md against the build: its table of what each library and program links is
the build's link graph, nothing but the window reaches Qt, and fx2ctl and the Python module
include nothing of the project but the library's public header."""

import os
import re
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.normpath(os.path.join(HERE, "..", ".."))
GRAPH = os.environ.get("FX2_LINK_GRAPH", "")
LEFT_OUT = ("tests", "bench", "fuzz")


def documented():
    with open(os.path.join(SOURCE, "docs", "architecture.md")) as doc:
        text = doc.read()
    table = text.split("## The link graph", 1)[1].split("\n## ", 1)[0]
    rows = {}
    for line in table.splitlines():
        cells = [cell.strip() for cell in line.strip().strip("|").split("|")]
        if len(cells) != 3 or cells[0] in ("target", "") or set(cells[0]) <= {"-"}:
            continue
        rows[cells[0]] = (cells[1], tuple(sorted(cells[2].split())))
    return rows


def built():
    rows = {}
    with open(GRAPH) as graph:
        for line in graph:
            head, _, links = line.rstrip("\n").partition(":")
            target, _, folder = head.partition(" ")
            folder = folder or "."
            if folder.split("/")[0] in LEFT_OUT:
                continue
            rows[target] = (folder, tuple(sorted(links.split())))
    return rows


def reaches(graph, start, wanted):
    seen, stack = set(), [start]
    while stack:
        target = stack.pop()
        if target in seen:
            continue
        seen.add(target)
        for link in graph.get(target, ("", ()))[1]:
            if link.startswith(wanted):
                return True
            stack.append(link)
    return False


class Architecture(unittest.TestCase):
    def test_the_documented_link_graph_is_the_builds(self):
        doc, build = documented(), built()
        self.assertTrue(doc, "no table under '## The link graph'")
        for target in sorted(set(doc) | set(build)):
            with self.subTest(target=target):
                self.assertIn(target, build, "documented but not built")
                self.assertIn(target, doc, "built but not in docs/architecture.md")
                self.assertEqual(doc[target], build[target],
                                 "(folder, links) in docs/architecture.md vs the build")

    def test_only_the_window_reaches_qt(self):
        build = built()
        for target in build:
            if build[target][0] == "window":
                continue
            with self.subTest(target=target):
                self.assertFalse(reaches(build, target, "Qt6::"))

    def test_the_librarys_users_include_nothing_of_ours_but_its_header(self):
        # fx2ctl names its own files from the top of the tree, the Python module from its folder.
        for folder, own in (("cli", lambda name: name.startswith("cli/")),
                            ("python", lambda name: "/" not in name)):
            path = os.path.join(SOURCE, folder)
            for name in sorted(os.listdir(path)):
                if not name.endswith((".cpp", ".c", ".h")):
                    continue
                with open(os.path.join(path, name)) as source:
                    for number, line in enumerate(source, 1):
                        included = re.match(r'\s*#\s*include\s*"([^"]+)"', line)
                        if included:
                            self.assertTrue(own(included.group(1)),
                                            f"{folder}/{name}:{number} includes "
                                            f"{included.group(1)}")


if __name__ == "__main__":
    unittest.main()
