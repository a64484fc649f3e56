"""The window as the desktop sees it: its icon and class, files dragged onto
it, and the native message boxes behind the page's alert and confirm."""

import json
import re
import subprocess
import unittest
from pathlib import Path

from harness import BUILD_DIR, App, DisplayTestCase, fresh_dir, wait_until

DESKTOP_FILE = Path(__file__).resolve().parents[2] / "app.quorvane.pdf.desktop"


def x11(display, *command):
    return subprocess.run(list(command), env={"DISPLAY": display.name}, stdout=subprocess.PIPE,
                          check=True, timeout=10).stdout.decode()


class NativeTest(DisplayTestCase):
    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.home = fresh_dir("homes", "native")
        cls.app = App(cls.display, cls.home).start()

    def tearDown(self):
        # A box a failed test left open would hold the window.
        self.app.hook("message_box", {"answer": "cancel"})

    def open_box(self):
        """The message box over the window, once it is shown."""
        found = {}

        def shown():
            found.update(self.app.hook("message_box"))
            return "ok" in found

        wait_until(shown, message="a message box")
        return found["ok"]

    def test_confirm_resolves_with_the_button_that_closed_the_box(self):
        for answer, expected in [("ok", True), ("cancel", False)]:
            with self.subTest(answer=answer):
                self.app.js("window.confirmed = 'waiting';"
                            "const answer = window.confirm('Remove 3 pages?');"
                            "window.isPromise = answer instanceof Promise;"
                            "answer.then((value) => { window.confirmed = value; });")
                self.assertTrue(self.app.js("return window.isPromise;"))
                self.assertEqual(self.open_box(), {"message": "Remove 3 pages?", "buttons": ["Cancel", "Ok"]})
                self.assertEqual(self.app.js("return window.confirmed;"), "waiting")
                self.app.hook("message_box", {"answer": answer})
                self.app.wait_for(f"window.confirmed === {json.dumps(expected)}")

    def test_alert_returns_at_once_and_shows_its_text_as_it_is(self):
        self.assertIsNone(self.app.js("return window.alert('Saved <b>report.pdf</b> & closed');"))
        self.assertEqual(self.open_box(), {"message": "Saved <b>report.pdf</b> & closed", "buttons": ["Ok"]})
        self.app.hook("message_box", {"answer": "ok"})
        wait_until(lambda: "err" in self.app.hook("message_box"), message="the box to close")

    def test_files_dragged_from_the_desktop_reach_the_page_as_paths(self):
        files = [self.home / "drops" / name for name in ["first report.pdf", "Ünïcode.PDF", "scan.png"]]
        for path in files:
            path.parent.mkdir(exist_ok=True)
            path.write_bytes(b"%PDF-1.4\n")
        self.app.js("window.drags = [];"
                    "window.quorvane.appWindow.onDragDropEvent((event) => window.drags.push(event));")
        # The middle of the window, which the shell centres on the screen.
        x, y = (size // 2 for size in self.display.size)
        done = subprocess.run([str(BUILD_DIR / "qv-drag-source"), str(x), str(y), *map(str, files)],
                              env={"DISPLAY": self.display.name}, timeout=30)
        self.assertEqual(done.returncode, 0, "the window took the drop")
        self.app.wait_for("window.drags.some((event) => event.type === 'drop')")
        drags = self.app.js("return window.drags;")
        self.assertEqual([event["type"] for event in drags], ["enter", "drop"])
        self.assertEqual(drags[1]["paths"], [str(path) for path in files])
        self.assertEqual(set(drags[1]["position"]), {"x", "y"})

    def test_window_carries_its_icon_and_the_class_the_desktop_file_names(self):
        tree = x11(self.display, "xwininfo", "-root", "-children")
        match = re.search(r'^\s*(0x[0-9a-f]+) "Quorvane PDF": \("([^"]*)" "([^"]*)"\)', tree, re.MULTILINE)
        self.assertIsNotNone(match, tree)
        window, instance, window_class = match.groups()
        startup_class = re.search(r"^StartupWMClass=(.*)$", DESKTOP_FILE.read_text(), re.MULTILINE).group(1)
        self.assertIn(startup_class, (instance, window_class))

        # _NET_WM_ICON: width, height, then one ARGB value per pixel, per icon.
        raw = x11(self.display, "xprop", "-id", window, "-f", "_NET_WM_ICON", "32c", "_NET_WM_ICON")
        values = [int(v) for v in raw.split("=", 1)[1].replace(",", " ").split()]
        icons = {}
        while values:
            width, height = values[0], values[1]
            icons[(width, height)] = values[2:2 + width * height]
            values = values[2 + width * height:]
        self.assertEqual(sorted(icons), [(32, 32), (64, 64)])
        for (size, _), pixels in icons.items():
            alpha = lambda x, y: pixels[y * size + x] >> 24
            self.assertEqual(alpha(0, 0), 0, "the tile's rounded corner is clear")
            self.assertEqual(alpha(size // 2, size // 2), 255, "the middle is drawn")


if __name__ == "__main__":
    unittest.main()
