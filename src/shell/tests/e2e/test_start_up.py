"""The window as a person starts it (no WebDriver, no --automation): it stays
hidden until its first screen is in the document, then appears with it. Read
from the start-up marks the program prints with QV_STARTUP_TRACE=1."""

import os
import select
import subprocess
import time

from harness import APP, DisplayTestCase, app_environment, fresh_dir, make_text_pdf

TRACE_PREFIX = "quorvane-pdf startup: "


def start_up_marks(display, home, args=(), timeout_s=60.0):
    """The first wall time of each mark, up to the first draw of the view
    after the page's frame with its first screen."""
    env = {**app_environment(display, home), "QV_STARTUP_TRACE": "1"}
    env.pop("WEBKIT_DISABLE_COMPOSITING_MODE", None)
    app = subprocess.Popen([str(APP), *args], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    marks, pending = {}, b""
    deadline = time.monotonic() + timeout_s
    try:
        while time.monotonic() < deadline:
            if not select.select([app.stderr], [], [], 1.0)[0]:
                continue
            chunk = os.read(app.stderr.fileno(), 65536)
            if not chunk:
                break
            pending += chunk
            *lines, pending = pending.split(b"\n")
            for line in (raw.decode(errors="replace") for raw in lines):
                if not line.startswith(TRACE_PREFIX):
                    continue
                name, at = line[len(TRACE_PREFIX):].split()
                if name == "view-drawn" and "home-painted" in marks and float(at) >= marks["home-painted"]:
                    marks["home-drawn"] = float(at)
                    return marks
                marks.setdefault(name, float(at))
        return marks
    finally:
        app.terminate()
        app.wait(timeout=20)


class StartUpTest(DisplayTestCase):
    def test_window_appears_with_its_first_screen(self):
        home = fresh_dir("homes", "start-up")
        pdf = make_text_pdf(home / "files" / "Opened at start.pdf", [["One page"]])
        for label, args in [("home screen", ()), ("document given on the command line", (str(pdf),))]:
            with self.subTest(label):
                marks = start_up_marks(self.display, home, args)
                for name in ("first-screen-in-document", "window-mapped", "home-painted", "home-drawn"):
                    self.assertIn(name, marks)
                # Never a blank window: mapped only once the first screen is in the document.
                self.assertGreaterEqual(marks["window-mapped"], marks["first-screen-in-document"])
                self.assertGreaterEqual(marks["home-drawn"], marks["window-mapped"])
