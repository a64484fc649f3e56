"""The application's life: what survives a restart (the page's local storage,
the window's size) and how closing the window asks the page first."""

import json
import unittest

from harness import App, DisplayTestCase, fresh_dir, name_has_owner, wait_until


class RestartTest(DisplayTestCase):
    def test_local_storage_and_window_size_survive_a_restart(self):
        home = fresh_dir("homes", "restart")
        state_file = home / "data" / "app.quorvane.pdf" / ".window-state.json"

        first = App(self.display, home).start()
        try:
            first.js("localStorage.setItem('pdf_theme', 'dark'); localStorage.setItem('pdf_lang', 'de');")
            first.driver.set_window_size(1000, 700)
            wait_until(lambda: first.driver.get_window_size() == {"width": 1000, "height": 700},
                       message="the window to take its new size")
        finally:
            first.quit()
        saved = json.loads(state_file.read_text())["main"]
        self.assertEqual((saved["width"], saved["height"]), (1000, 700))

        second = App(self.display, home).start()
        try:
            self.assertEqual(second.js("return [localStorage.getItem('pdf_theme'), localStorage.getItem('pdf_lang')]"),
                             ["dark", "de"])
            self.assertEqual(second.driver.get_window_size(), {"width": 1000, "height": 700})
        finally:
            second.quit()

    def test_damaged_window_state_gives_the_first_start_window(self):
        home = fresh_dir("homes", "damaged-state")
        state_dir = home / "data" / "app.quorvane.pdf"
        state_dir.mkdir(parents=True)
        (state_dir / ".window-state.json").write_text('{"main": {"width": "wide"')
        app = App(self.display, home).start()
        try:
            self.assertEqual(app.driver.get_window_size(), {"width": 1320, "height": 880})
        finally:
            app.quit()

    def test_a_missing_home_folder_does_not_stop_the_application(self):
        home = fresh_dir("homes", "no-home")
        app = App(self.display, home, env={"HOME": str(home / "missing")}).start()
        try:
            self.assertEqual(app.call("pdf_state", {"doc": 1})["err"]["code"], "DOCUMENT_NOT_FOUND")
            reply = app.hook("bytes", {"size": 100000, "seed": 9})
            self.assertEqual(reply["bytes"]["length"], 100000)
        finally:
            app.quit()

    def test_a_cache_folder_that_cannot_be_resolved_does_not_stop_the_application(self):
        # Only the data folder is needed: with a relative XDG_CACHE_HOME and
        # HOME, no cache folder can be named, and the program still starts.
        home = fresh_dir("homes", "no-cache")
        # Run in the test's home, where whatever uses the relative names writes.
        app = App(self.display, home, cwd=home,
                  env={"HOME": "relative-home", "XDG_CACHE_HOME": "relative-cache"}).start()
        try:
            self.assertEqual(app.call("pdf_state", {"doc": 1})["err"]["code"], "DOCUMENT_NOT_FOUND")
            self.assertEqual(app.call("library_recent")["ok"], [])
        finally:
            app.quit()

    def test_closing_asks_the_page_which_may_keep_the_window_open(self):
        app = App(self.display, fresh_dir("homes", "close")).start()
        try:
            app.js_async("""
                const done = arguments[arguments.length - 1];
                window.closeRequests = 0;
                window.quorvane.appWindow.onCloseRequested((event) => {
                  window.closeRequests += 1;
                  if (window.closeRequests === 1) event.preventDefault();
                }).then(() => done(true));
            """)
            self.assertEqual(app.shell("plugin:window|close"), {"ok": None})
            app.wait_for("window.closeRequests === 1")
            self.assertTrue(app.js("return window.bridgeReady"))  # vetoed: still open

            app.js("window.quorvane.appWindow.close()")
            # Not vetoed: the window goes and the application with it.
            wait_until(lambda: not name_has_owner(app.env, "app.quorvane.pdf"), message="the application to end")
        finally:
            try:
                app.quit()
            except Exception:
                pass  # the application has already ended


if __name__ == "__main__":
    unittest.main()
