"""Drives a window with real pointer and key events (xdotool) and reads it back through AT-SPI."""

import subprocess
import time

from . import accessibility, bounded, x11

INPUT_TIMEOUT = 5.0
BOX_TIMEOUT = 5.0


class ControlWindow:
    def __init__(self, desktop, application):
        self.desktop = desktop
        self.application = application

    def _xdotool(self, *args):
        subprocess.run(["xdotool", *args], env=self.desktop.env, check=True,
                       timeout=INPUT_TIMEOUT, stdout=subprocess.DEVNULL)

    def _widgets(self, role):
        return [widget for widget in accessibility.descendants(self.application)
                if accessibility.role(widget) == role]

    def frame(self):
        # A top-level QWidget shows as a "filler", a QMainWindow as a "frame".
        frames = [child for child in accessibility.children(self.application)
                  if accessibility.role(child) in ("frame", "filler", "window")]
        return frames[0] if frames else None

    def button(self, caption):
        def find():
            frame = self.frame()
            if frame is None:
                return None
            for widget in accessibility.descendants(frame):
                if (accessibility.role(widget) == "push button"
                        and accessibility.name(widget) == caption):
                    return widget
            return None
        return bounded.wait_until(find, BOX_TIMEOUT, f"the button {caption!r}")

    def fields(self):
        """The entry fields, left to right: PB, then PD."""
        frame = bounded.wait_until(self.frame, BOX_TIMEOUT, "the main window")
        edits = [widget for widget in accessibility.descendants(frame)
                 if accessibility.role(widget) == "text"]
        return sorted(edits, key=accessibility.left_edge)

    def field_texts(self):
        return [accessibility.text_of(field) for field in self.fields()]

    def click(self, accessible):
        x, y = accessibility.centre_of(accessible)
        self._xdotool("mousemove", str(x), str(y), "click", "1")

    def press(self, caption):
        self.click(self.button(caption))

    def type_into(self, field_index, keys_text, clear=True):
        """Clicks into a field and types, as a person would; clearing uses End and BackSpace,
        the keys any key filter must let through."""
        field = self.fields()[field_index]
        self.click(field)
        self._xdotool("key", "End")
        if clear:
            count = len(accessibility.text_of(field))
            if count:
                self._xdotool("key", "--delay", "10", *(["BackSpace"] * count))
        if keys_text:
            self._xdotool("type", "--delay", "20", keys_text)

    def key(self, *keys):
        self._xdotool("key", "--delay", "20", *keys)

    def wait_field_text(self, field_index, expected, timeout=INPUT_TIMEOUT):
        def matches():
            return self.field_texts()[field_index] == expected
        try:
            bounded.wait_until(matches, timeout, f"field {field_index} to read {expected!r}")
        except AssertionError:
            raise AssertionError(f"field {field_index} reads {self.field_texts()[field_index]!r}, "
                                 f"expected {expected!r}")

    def alert(self):
        for child in accessibility.children(self.application):
            if accessibility.role(child) == "alert":
                return child
        return None

    def wait_alert(self, timeout=BOX_TIMEOUT):
        return bounded.wait_until(self.alert, timeout, "a message box")

    def alert_text(self, box):
        labels = [accessibility.text_of(widget) for widget in accessibility.descendants(box)
                  if accessibility.role(widget) == "label"]
        return "\n".join(label for label in labels if label)

    def read_message(self, timeout=BOX_TIMEOUT):
        """Waits for a message box and returns its text, leaving it open."""
        box = self.wait_alert(timeout)
        return bounded.wait_until(lambda: self.alert_text(box), timeout, "the message's text")

    def dismiss_message(self):
        """Presses the message box's OK button and waits until the box has gone."""
        box = self.wait_alert()
        buttons = [widget for widget in accessibility.descendants(box)
                   if accessibility.role(widget) == "push button"]
        if len(buttons) != 1:
            raise AssertionError(f"the message box has {len(buttons)} buttons, expected one")
        self.click(buttons[0])
        bounded.wait_until(lambda: self.alert() is None, BOX_TIMEOUT, "the message box to close")

    def no_message_for(self, seconds):
        """True if no message box appears within the given time."""
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            if self.alert() is not None:
                return False
            time.sleep(0.05)
        return True

    def close_window(self):
        """Asks the main window to close, as a window manager's close button does."""
        pid = self.application.get_process_id()
        found = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(pid)],
                               env=self.desktop.env, timeout=INPUT_TIMEOUT,
                               capture_output=True, text=True)
        window_ids = found.stdout.split()
        if not window_ids:
            raise AssertionError(f"no visible X window of process {pid}")
        x11.request_close(self.desktop.env["DISPLAY"], int(window_ids[0]))
