"""The one name a desktop knows the program by: in the installed desktop entry and metainfo, as
the running window's class, and as the caption of its message boxes. The window's own caption
stays its own."""

import configparser
import os
import subprocess
import xml.etree.ElementTree as ElementTree

from harness import accessibility
from harness.window_test_case import WindowTestCase, main

APP_ID = "org.fx2control.Fx2Control"
WINDOW_CAPTION = "EZ-USB/FX2 コントロールサンプル"


def installed(*path):
    return os.path.join(os.environ["FX2_STAGE_DIR"], "share", *path)


def desktop_entry():
    entry = configparser.ConfigParser(interpolation=None)
    entry.optionxform = str  # keys are case-sensitive
    entry.read(installed("applications", f"{APP_ID}.desktop"), encoding="utf-8")
    return entry["Desktop Entry"]


class DesktopIdentity(WindowTestCase):
    def window_class(self):
        """WM_CLASS of the program's main window, as the X server holds it."""
        pid = self.window.application.get_process_id()
        found = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(pid)],
                               env=self.desktop.env, capture_output=True, text=True, timeout=5)
        [window_id, *_] = found.stdout.split()
        xprop = subprocess.run(["xprop", "-id", window_id, "WM_CLASS"], env=self.desktop.env,
                               capture_output=True, text=True, timeout=5, check=True)
        # WM_CLASS(STRING) = "instance", "class"
        return [part.strip().strip('"') for part in xprop.stdout.split("=", 1)[1].split(",")]

    def test_menu_software_centre_window_class_and_message_boxes_agree(self):
        entry = desktop_entry()
        name = entry["Name"]
        metainfo = ElementTree.parse(installed("metainfo", f"{APP_ID}.metainfo.xml"))
        self.assertEqual(
            (entry["Name[ja]"], entry["StartupWMClass"], metainfo.find("name").text),
            (name, name, name))

        self.launch()
        self.assertEqual(accessibility.name(self.window.frame()), WINDOW_CAPTION)
        instance, window_class = self.window_class()
        self.assertEqual(window_class, name, f"instance {instance!r}")

        self.window.press("OpenUSB")
        box = self.window.wait_alert()
        self.assertEqual(accessibility.name(box), name)
        self.snapshot("message-box")
        self.window.dismiss_message()


if __name__ == "__main__":
    main()
