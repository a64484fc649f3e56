"""The update screens on the real window: a manifest served on 127.0.0.1
that announces a newer version is found by the silent check after start,
the update downloads by itself and the restart pill appears, and the
settings row shows the version; without a manifest address the silent
check ends without a word, while a check asked for by hand says it failed.
Restarting into the update from a program installed in a scratch folder
asks about unsaved changes first (Cancel keeps the program running and the
update ready) and cancels a running export, whose files go, before the
program ends and the new one starts."""

import base64
import hashlib
import http.server
import io
import json
import os
import shutil
import tarfile
import threading
import time
import unittest

from selenium.webdriver.common.by import By

from harness import APP, BUILD_DIR, App, DisplayTestCase, fresh_dir, make_text_pdf, name_has_owner, wait_until
from tool_panels import ACTIVE, SETTLE, STORE, Panels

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


def install_program(home):
    """The program installed in a scratch folder, <home>/apps/Quorvane.app/bin/quorvane-pdf (a file of its own
    name, since the program's own path is what the update replaces; a hard link where it can be), with the web
    extension beside it."""
    bin_dir = home / "apps" / "Quorvane.app" / "bin"
    bin_dir.mkdir(parents=True)
    try:
        os.link(APP, bin_dir / "quorvane-pdf")
    except OSError:
        shutil.copy2(APP, bin_dir / "quorvane-pdf")
    (bin_dir / "webext").symlink_to(BUILD_DIR / "webext")
    return bin_dir / "quorvane-pdf"


def release_archive(marker):
    """A release whose Quorvane.app/bin/quorvane-pdf is a script that writes the marker file when started."""
    script = f"#!/bin/sh\necho started > '{marker}'\n".encode()
    out = io.BytesIO()
    with tarfile.open(fileobj=out, mode="w:gz") as archive:
        for folder in ("Quorvane.app", "Quorvane.app/bin"):
            entry = tarfile.TarInfo(folder)
            entry.type, entry.mode = tarfile.DIRTYPE, 0o755
            archive.addfile(entry)
        entry = tarfile.TarInfo("Quorvane.app/bin/quorvane-pdf")
        entry.size, entry.mode = len(script), 0o755
        archive.addfile(entry, io.BytesIO(script))
    return out.getvalue()


def is_elf(path):
    return path.read_bytes()[:4] == b"\x7fELF"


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



class RestartToUpdateTest(DisplayTestCase):
    """The restart pill ends the program only after the leaving check that closing the window runs."""

    def start_installed(self, name):
        self.home = fresh_dir("homes", name)
        self.program = install_program(self.home)
        self.marker = self.home / "new-program-started.txt"
        self.server = ReleaseServer(release_archive(self.marker))
        self.addCleanup(self.server.stop)
        app = App(self.display, self.home, program=self.program,
                  env={"PDF_UPDATE_MANIFEST_URL": f"{self.server.base}/latest-linux.json"}).start()
        self.addCleanup(self.end_session, app)
        app.wait_for(HOME_READY)
        return app

    @staticmethod
    def end_session(app):
        try:
            app.quit()
        except Exception:
            pass  # the application has already ended

    def restart(self, app):
        app.wait_for(f"{PILL} !== null", timeout=60)
        app.driver.find_element(By.CSS_SELECTOR, ".wc-pill").click()

    def expect_the_new_program_started(self, app):
        wait_until(lambda: not name_has_owner(app.env, "app.quorvane.pdf"), timeout=60,
                   message="the application to end")
        wait_until(self.marker.exists, timeout=15, message="the new program to start")
        self.assertFalse(is_elf(self.program))

    def test_c_unsaved_changes_are_asked_about_and_cancel_keeps_the_program_running(self):
        app = self.start_installed("update-restart-unsaved")
        document = make_text_pdf(self.home / "files" / "doc.pdf", [["a page to turn"]])
        Panels(app).open_document(document)
        app.js_async(f"""
            const done = arguments[arguments.length - 1];
            window.quorvane.invoke('pdf_pages_rotate', {{doc: {ACTIVE}.doc.id, pages: [0], degrees: 90}})
              .then((state) => {{ {STORE}.applyState(state); done(true); }}, done);
        """)
        app.wait_for("document.title === '* doc.pdf · Quorvane PDF'")

        self.restart(app)
        app.wait_for("document.querySelector('[role=dialog]')?.textContent.includes('Save changes to doc.pdf?')")
        app.driver.find_element(By.XPATH, "//*[@role='dialog']//button[text()='Cancel']").click()
        app.wait_for(f"{PILL} !== null")
        time.sleep(2)  # past the relaunch's one second, had anything been installed
        self.assertTrue(app.js("return window.bridgeReady"))
        self.assertEqual(app.js("return document.title"), "* doc.pdf · Quorvane PDF")
        self.assertTrue(is_elf(self.program))
        self.assertFalse(self.marker.exists())

        self.restart(app)
        app.wait_for("document.querySelector('[role=dialog]') !== null")
        app.driver.find_element(By.XPATH, "//*[@role='dialog']//button[text()=\"Don't save\"]").click()
        self.expect_the_new_program_started(app)

    def test_d_a_running_export_is_cancelled_and_its_files_removed_before_the_program_ends(self):
        app = self.start_installed("update-restart-export")
        panels = Panels(app)
        # Page images of 5100 x 6600 pixels take a while each, so the export
        # still runs when the restart is asked for.
        panels.open_document(make_text_pdf(self.home / "files" / "slow.pdf", [[f"Large page {n}"] for n in range(20)]))
        panels.open_panel("convert")
        panels.choose("convert", 0, "PNG")
        panels.choose("convert", 1, "600 dpi")
        panels.press_primary("convert")
        folder = self.home / "out"
        folder.mkdir()
        panels.answer_dialog([folder / "slow.png"])
        wait_until(lambda: any(folder.iterdir()), timeout=60, message="the export's first file")

        self.restart(app)
        self.expect_the_new_program_started(app)
        self.assertEqual(list(folder.iterdir()), [])


if __name__ == "__main__":
    unittest.main()
