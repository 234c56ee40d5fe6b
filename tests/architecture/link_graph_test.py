"""docs/architecture-reference.md against the build: its table of what each library and
program links is the build's link graph, every link keeps the document's layers (or is one of
its named exceptions), the emulator reaches nothing of the program, nothing but the window
reaches Qt, and fx2ctl and the Python module include nothing of the project but the library's
public header."""

import os
import re
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.normpath(os.path.join(HERE, "..", ".."))
GRAPH = os.environ.get("FX2_LINK_GRAPH", "")
LEFT_OUT = ("tests", "bench", "fuzz")
# Folders the build was configured without (FX2_BUILD_WINDOW, FX2_BUILD_PYTHON off): their rows
# of the table are not looked for in it.
SWITCHED_OFF = tuple(os.environ.get("FX2_SWITCHED_OFF", "").split())
# The layers every layer may link, as the document says.
SHARED = ("helpers", "strings")
# What the emulator's libraries may reach, links of links included.
EMULATOR_MAY_REACH = ("text", "process")


def section_rows(heading, header):
    """The rows of the first table under HEADING whose first column is headed HEADER."""
    with open(os.path.join(SOURCE, "docs", "architecture-reference.md")) as doc:
        text = doc.read()
    section = text.split("\n" + heading + "\n", 1)[1].split("\n## ", 1)[0]
    rows, table = [], None
    for line in section.splitlines():
        if not line.startswith("|"):
            if table:
                break
            continue
        cells = [cell.strip() for cell in line.strip().strip("|").split("|")]
        if cells[0] == header:
            table = True
        elif table and not set(cells[0]) <= {"-"}:
            rows.append(cells)
    return rows


def documented():
    rows = {}
    for target, folder, links in section_rows("## The link graph", "target"):
        if folder not in SWITCHED_OFF:
            rows[target] = (folder, tuple(sorted(links.split())))
    return rows


def layers():
    """The layers from the top down: (name, folders, the layer it stands on or "")."""
    return [(name, tuple(folders.split()), on)
            for name, folders, on in section_rows("## The layers", "layer")]


def exceptions():
    """The links the layers do not allow, each as (target, link)."""
    return {(target, link) for target, link, _why in section_rows("## The layers", "target")}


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


def reached_from(graph, start):
    """The targets of ours START links, and theirs, and so on."""
    seen, stack = set(), list(graph[start][1])
    while stack:
        target = stack.pop()
        if target in seen or target not in graph:
            continue
        seen.add(target)
        stack.extend(graph[target][1])
    return seen


class Architecture(unittest.TestCase):
    def test_the_documented_link_graph_is_the_builds(self):
        doc, build = documented(), built()
        self.assertTrue(doc, "no table under '## The link graph'")
        for target in sorted(set(doc) | set(build)):
            with self.subTest(target=target):
                self.assertIn(target, build, "documented but not built")
                self.assertIn(target, doc, "built but not in docs/architecture-reference.md")
                self.assertEqual(doc[target], build[target],
                                 "(folder, links) in docs/architecture-reference.md vs the build")

    def test_the_layers_are_a_stack(self):
        table = layers()
        names = [name for name, _, _ in table]
        self.assertEqual(names[-len(SHARED):], list(SHARED), "the shared helpers close the table")
        for position, (name, folders, on) in enumerate(table):
            with self.subTest(layer=name):
                self.assertTrue(folders)
                if on:
                    self.assertIn(on, names[position + 1:], "stands on no layer beneath it")
        folders = [folder for _, listed, _ in table for folder in listed]
        self.assertEqual(len(folders), len(set(folders)), "a folder in two layers")
        build = built()
        for target, (folder, _) in build.items():
            with self.subTest(target=target):
                self.assertIn(folder, folders, "its folder is in no layer")

    def test_every_link_keeps_the_layers(self):
        table = layers()
        position = {folder: index for index, (_, folders, _) in enumerate(table)
                    for folder in folders}
        layer_of = {folder: name for name, folders, _ in table for folder in folders}
        allowed = {name: {on, *SHARED} - {""} for name, _, on in table}
        named = exceptions()
        build = built()
        for target, (folder, links) in sorted(build.items()):
            for link in links:
                if link.startswith("Qt6::") or link not in build:
                    continue
                to = build[link][0]
                if to == folder or folder not in position or to not in position:
                    continue  # within a folder; a folder in no layer fails the test above
                with self.subTest(target=target, link=link):
                    self.assertTrue(position[to] > position[folder],
                                    f"{folder} ({layer_of[folder]}) links up or sideways, "
                                    f"to {to} ({layer_of[to]})")
                    self.assertTrue(layer_of[to] in allowed[layer_of[folder]]
                                    or (target, link) in named,
                                    f"{folder} ({layer_of[folder]}) stands on "
                                    f"{sorted(allowed[layer_of[folder]])}, not on {to} "
                                    f"({layer_of[to]}), and the link is no named exception")
        folder_of = {target: folder for target, folder, _ in section_rows("## The link graph",
                                                                          "target")}
        for target, link in sorted(named):
            if folder_of.get(target) in SWITCHED_OFF:
                continue
            with self.subTest(exception=f"{target} -> {link}"):
                self.assertIn(link, build.get(target, ("", ()))[1],
                              "a named exception the build does not link")

    def test_the_emulator_reaches_nothing_of_the_program(self):
        build = built()
        for target, (folder, _) in sorted(build.items()):
            if not folder.startswith("emulator/"):
                continue
            with self.subTest(target=target):
                outside = {build[reached][0] for reached in reached_from(build, target)}
                outside = sorted(reached for reached in outside - set(EMULATOR_MAY_REACH)
                                 if not reached.startswith("emulator/"))
                self.assertEqual(outside, [], "folders of the program the emulator reaches")

    def test_only_the_window_reaches_qt(self):
        build = built()
        for target in build:
            if build[target][0] == "window":
                continue
            with self.subTest(target=target):
                self.assertFalse(reaches(build, target, "Qt6::"))

    def test_the_librarys_users_include_nothing_of_ours_but_its_header(self):
        # The folders of the tree: fx2ctl's include path is its top, so <board/usb_board.h> (or
        # <protocol/…>, which needs no link) would reach past the header as well as "board/…".
        ours = {entry.name for entry in os.scandir(SOURCE)
                if entry.is_dir() and not entry.name.startswith(".") and entry.name != "build"}
        # fx2ctl names its own files from the top of the tree, the Python module from its folder.
        for folder, own in (("cli", lambda name: name.startswith("cli/")),
                            ("python", lambda name: "/" not in name)):
            path = os.path.join(SOURCE, folder)
            for name in sorted(os.listdir(path)):
                if not name.endswith((".cpp", ".c", ".h")):
                    continue
                with open(os.path.join(path, name)) as source:
                    for number, line in enumerate(source, 1):
                        included = re.match(r'\s*#\s*include\s*("([^"]+)"|<([^>]+)>)', line)
                        if not included:
                            continue
                        spelled, quoted, angled = included.groups()
                        if angled and angled.split("/")[0] not in ours:
                            continue  # the system's, the public header's, Python's, CLI11's
                        self.assertTrue(own(quoted or angled),
                                        f"{folder}/{name}:{number} includes {spelled}")


if __name__ == "__main__":
    unittest.main()
