"""fx2control(3) against the header it documents: the page declares each call exactly as the
header does, describes each one, and names each error code, so that a call or a code added to
the header fails here until the page has it."""

import os
import re
import subprocess
import unittest

HEADER = os.environ["FX2_HEADER"]
PAGE = os.path.join(os.environ["FX2_MAN_PAGE_DIR"], "fx2control.3")
# A return type, the call, its parameters: "const char *fx2_strerror(int code);".
DECLARATION = re.compile(r"(?:const\s+)?\w+\s*\*?\s*fx2_\w+\s*\([^;]*\);")


def normalized(declaration):
    return re.sub(r"\s+", " ", declaration).strip()


def header_declarations():
    with open(HEADER) as header:
        found = re.findall(r"^FX2_API ([^;]*;)", header.read(), re.MULTILINE)
    return sorted(normalized(declaration) for declaration in found)


def rendered_sections():
    """The page as man shows it, without fonts, in {heading: text}."""
    text = subprocess.run(["groff", "-man", "-Tascii", "-P-cbou", "-rLL=200n", PAGE],
                          capture_output=True, text=True, check=True, timeout=20).stdout
    parts = re.split(r"^([A-Z][A-Z ]+)$", text, flags=re.MULTILINE)
    return dict(zip(parts[1::2], parts[2::2]))


class LibraryPage(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.sections = rendered_sections()
        cls.declared = header_declarations()

    def test_the_synopsis_declares_each_call_as_the_header_does(self):
        synopsis = [normalized(found) for found in DECLARATION.findall(self.sections["SYNOPSIS"])]
        self.assertGreater(len(self.declared), 20)
        self.assertEqual(sorted(synopsis), self.declared)

    def test_each_call_is_described_and_each_error_code_named(self):
        with open(HEADER) as header:
            codes = re.findall(r"^\s+(FX2_ERROR_\w+) = ", header.read(), re.MULTILINE)
        self.assertIn("FX2_ERROR_BUSY", codes)
        calls = [re.search(r"(fx2_\w+)\(", declaration).group(1) for declaration in self.declared]
        for call in calls:
            self.assertRegex(self.sections["DESCRIPTION"], rf"\b{call}\(\)", f"{call} undescribed")
        for code in codes:
            self.assertRegex(self.sections["RETURN VALUE"], rf"\b{code}\b", f"{code} unnamed")

    def test_the_page_renders_without_a_warning(self):
        rendered = subprocess.run(["groff", "-man", "-ww", "-z", PAGE], capture_output=True,
                                  text=True, timeout=20)
        self.assertEqual((rendered.returncode, rendered.stderr), (0, ""))


if __name__ == "__main__":
    unittest.main(verbosity=2)
