"""The update screens on the real window: a manifest served on 127.0.0.1
that announces a newer version is found by the silent check after start,
the update downloads by itself and the restart pill appears, and the
settings row shows the version; without a manifest address the silent
check ends without a word, while a check asked for by hand says it failed."""

import base64
import hashlib
import http.server
import json
import threading
import time
import unittest

from selenium.webdriver.common.by import By

from harness import App, DisplayTestCase, fresh_dir
from tool_panels import SETTLE

HOME_READY = "document.querySelector('[data-home]:not([data-home=loading])') !== null"
PILL = "document.querySelector('.wc-pill')"
STATUS = "document.querySelector('.update-status')?.textContent ?? null"
VERSION = "9.9.9"


class ReleaseServer:
    """Serves latest-linux.json and the release archive it names from a thread; records the paths asked for."""

    def __init__(self, archive):
        self.archive = archive
        self.requests = []
        server = self

        class Handler(http.server.BaseHTTPRequestHandler):
            def do_GET(self):
                server.requests.append(self.path)
                body = server.files().get(self.path)
                if body is None:
                    self.send_error(404)
                    return
                self.send_response(200)
                self.send_header("Content-Length", str(len(body)))
                self.end_headers()
                self.wfile.write(body)

            def log_message(self, *args):
                pass

        self.httpd = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self.base = f"http://127.0.0.1:{self.httpd.server_address[1]}"
        threading.Thread(target=self.httpd.serve_forever, daemon=True).start()

    def files(self):
        manifest = {
            "version": VERSION,
            "url": f"{self.base}/files/Quorvane-{VERSION}.tar.gz",
            "size": len(self.archive),
            "sha512": base64.b64encode(hashlib.sha512(self.archive).digest()).decode(),
        }
        return {"/latest-linux.json": json.dumps(manifest).encode(), f"/files/Quorvane-{VERSION}.tar.gz": self.archive}

    def stop(self):
        self.httpd.shutdown()
        self.httpd.server_close()


class UpdateScreensTest(DisplayTestCase):
    def open_settings(self, app):
        app.driver.find_element(By.CSS_SELECTOR, "[data-home] button[aria-label='Settings']").click()
        app.wait_for("document.querySelector('[role=dialog]') !== null")

    def test_a_newer_version_downloads_by_itself_and_offers_a_restart(self):
        server = ReleaseServer(bytes(range(256)) * 3000)  # 768,000 bytes: several progress events
        home = fresh_dir("homes", "update-screens")
        app = App(self.display, home, env={"PDF_UPDATE_MANIFEST_URL": f"{server.base}/latest-linux.json"}).start()
        try:
            app.wait_for(HOME_READY)
            app.wait_for(f"{PILL} !== null", timeout=60)
            self.assertEqual(app.js(f"return {PILL}.textContent"), "Restart to update")
            self.assertEqual(server.requests, ["/latest-linux.json", f"/files/Quorvane-{VERSION}.tar.gz"])
            downloaded = home / "cache" / "app.quorvane.pdf" / "updates" / f"Quorvane-{VERSION}.tar.gz"
            self.assertEqual(downloaded.read_bytes(), server.archive)

            self.open_settings(app)
            self.assertEqual(app.js(f"return {STATUS}"), f"Version {VERSION} is available")
            # The pill installs this update: the row offers no button of its own.
            self.assertEqual(app.js("return document.querySelector('.update-status').parentElement"
                                    ".querySelectorAll('button').length"), 0)
            app.js(SETTLE)
            app.screenshot("update-ready-light")
            app.driver.find_elements(By.CSS_SELECTOR, ".dialog [role=radio]")[2].click()  # dark
            app.wait_for("document.documentElement.classList.contains('dark')")
            app.js(SETTLE)
            app.screenshot("update-ready-dark")
            app.driver.find_elements(By.CSS_SELECTOR, ".dialog [role=radio]")[0].click()
        finally:
            app.quit()
            server.stop()

    def test_b_without_a_manifest_address_only_a_check_by_hand_reports_its_failure(self):
        home = fresh_dir("homes", "update-screens-none")
        app = App(self.display, home).start()
        try:
            app.wait_for(HOME_READY)
            time.sleep(7)  # past the silent check 5 s after start
            self.assertIsNone(app.js("return document.querySelector('.toast')"))
            self.assertIsNone(app.js(f"return {PILL}"))
            self.open_settings(app)
            self.assertEqual(app.js(f"return {STATUS}"), "")
            app.driver.find_element(By.XPATH, "//button[normalize-space(.)='Check for updates']").click()
            app.wait_for("document.querySelector('.toast')?.textContent === \"Couldn't check for updates.\"")
            app.wait_for("document.querySelector('[data-update-phase]').dataset.updatePhase === 'idle'")
        finally:
            app.quit()


if __name__ == "__main__":
    unittest.main()
