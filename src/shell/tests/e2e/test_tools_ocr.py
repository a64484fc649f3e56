"""The text-recognition panel in the real window: an image-only page
recognised in English becomes searchable, a password-protected document is
refused with its text in English and Korean, without tesseract on the
search path the panel says recognition is unavailable, and a page whose text
direction cannot be told is reported; light and dark."""

import os
import shutil
import subprocess
import unittest

from selenium.webdriver.common.keys import Keys

from harness import App, DisplayTestCase, fresh_dir, make_text_pdf
from tool_panels import ACTIVE, Panels, fill, make_image_pdf, read_pgm, texts

HOME_READY = "document.querySelector('[data-home]:not([data-home=loading])') !== null"


def make_scanned_pdf(folder, lines):
    """A page that is only a picture of text: a text page rasterised by
    pdftoppm and put back as the page's one image."""
    text_pdf = make_text_pdf(folder / "typed.pdf", [lines])
    subprocess.run(["pdftoppm", "-r", "200", "-gray", "-singlefile", str(text_pdf), str(folder / "scan")], check=True)
    width, height, pixels = read_pgm(folder / "scan.pgm")
    return make_image_pdf(folder / "scan.pdf", width, height, pixels)


def path_without_tesseract(folder):
    """A search path folder with every program of /usr/bin except tesseract."""
    folder.mkdir(parents=True, exist_ok=True)
    for entry in os.scandir("/usr/bin"):
        if entry.name != "tesseract":
            os.symlink(entry.path, folder / entry.name)
    return str(folder)


class OcrPanelTest(DisplayTestCase):
    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        home = fresh_dir("homes", "tools-ocr")
        files = home / "files"
        files.mkdir(parents=True)
        cls.scan = make_scanned_pdf(files, ["Quarterly harvest figures", "Recognition works on this page"])
        cls.locked = files / "locked.pdf"
        plain = make_text_pdf(files / "plain.pdf", [["Secret page"]])
        subprocess.run(["qpdf", "--encrypt", "open-sesame", "owner-pass", "256", "--", str(plain), str(cls.locked)],
                       check=True)
        cls.en = texts("en")
        cls.ko = texts("ko")
        cls.app = App(cls.display, home).start()
        cls.app.wait_for(HOME_READY)
        cls.panels = Panels(cls.app)

    def test_a_recognised_page_is_found_by_search(self):
        p = self.panels
        p.open_document(self.scan)
        before = self.app.js(f"return {ACTIVE}.doc.revision")
        p.open_panel("ocr")
        self.assertEqual(self.app.js("return document.querySelector('[data-panel=ocr] .select-trigger').textContent"),
                         "English")
        self.assertEqual(self.app.js("return document.querySelector('[data-panel=ocr] [role=switch]')"
                                     ".getAttribute('aria-checked')"), "true")
        p.shoot("tools-ocr-light")
        p.press_primary("ocr")
        p.wait_toast(fill(self.en["ocr.done_one"], count=1), timeout=120)
        self.assertGreater(self.app.js(f"return {ACTIVE}.doc.revision"), before)
        self.app.js("window.documentStore.getState().openPanel('search')")
        self.app.wait_for("document.activeElement?.closest('.search-panel') !== null")
        self.app.driver.switch_to.active_element.send_keys("harvest")
        self.app.wait_for("document.querySelector('[data-search-count]').textContent === '1 / 1'", timeout=30)
        p.shoot("tools-ocr-searchable")

    def test_b_language_choice_is_kept(self):
        p = self.panels
        p.open_document(self.scan)
        p.open_panel("ocr")
        p.choose("ocr", 0, "English")
        self.assertEqual(self.app.js("return localStorage.getItem('pdf_ocr_language')"), "eng")

    def refused_in(self, code, table):
        p = self.panels
        p.open_document(self.scan)
        p.open_panel("ocr")
        p.choose("ocr", 1, table["convert.customPages"])
        p.expect_range_refused("ocr", "2-4", fill(table["convert.rangeOutside"], total=1))
        p.shoot(f"tools-ocr-range-{code}")
        p.open_document(self.locked)
        p.open_panel("ocr")
        p.press_primary("ocr")
        p.wait_toast(table["ocr.encrypted"])
        p.shoot(f"tools-ocr-error-{code}")

    def test_c_back_end_error_in_english_and_korean(self):
        p = self.panels
        self.app.js("window.openPaths([arguments[0]])", str(self.locked))
        self.app.wait_for("document.querySelector('[role=dialog] input[type=password]') !== null")
        self.app.driver.switch_to.active_element.send_keys("open-sesame", Keys.ENTER)
        self.app.wait_for(f"{ACTIVE}?.doc.path === '{self.locked}'", timeout=30)
        self.refused_in("en", self.en)
        p.set_language("ko", "한국어")
        try:
            self.refused_in("ko", self.ko)
        finally:
            p.set_language("en", "English")

    def test_d_dark_theme(self):
        p = self.panels
        p.open_document(self.scan)
        p.open_panel("ocr")
        p.set_dark(True)
        try:
            p.shoot("tools-ocr-dark")
        finally:
            p.set_dark(False)


class OcrUnavailableTest(DisplayTestCase):
    def test_panel_says_recognition_is_unavailable_without_tesseract(self):
        home = fresh_dir("homes", "tools-ocr-missing")
        pdf = make_text_pdf(home / "files" / "page.pdf", [["A page"]])
        search_path = path_without_tesseract(home / "bin")
        self.assertIsNone(shutil.which("tesseract", path=search_path))
        app = App(self.display, home, env={"PATH": search_path}).start()
        try:
            app.wait_for(HOME_READY)
            p = Panels(app)
            p.open_document(pdf)
            p.open_panel("ocr")
            app.wait_for("document.querySelector('[data-ocr-unavailable]') !== null", timeout=30)
            self.assertEqual(app.js("return document.querySelector('[data-ocr-unavailable] .qve-title').textContent"),
                             texts("en")["ocr.unavailable"])
            p.shoot("tools-ocr-unavailable")
        finally:
            app.quit()


# A stand-in for tesseract that reads only a doubtful word lying on its side
# (as a scan turned a quarter gives) and cannot tell the page's orientation.
UNTELLABLE_TESSERACT = """#!/bin/sh
if [ "$1" = "--list-langs" ]; then printf 'List of available languages (2):\\neng\\nosd\\n'; exit 0; fi
case "$*" in *"--psm 0"*) echo 'Too few characters. Skipping this page' >&2; exit 1 ;; esac
printf 'level\\tpage_num\\tblock_num\\tpar_num\\tline_num\\tword_num\\tleft\\ttop\\twidth\\theight\\tconf\\ttext\\n'
printf '5\\t1\\t1\\t1\\t1\\t1\\t300\\t300\\t60\\t400\\t21\\tirsqaiTulcgp\\n'
"""


class OcrUnorientedTest(DisplayTestCase):
    def test_a_page_whose_text_direction_cannot_be_told_is_reported(self):
        home = fresh_dir("homes", "tools-ocr-unoriented")
        files = home / "files"
        files.mkdir(parents=True)
        scan = make_scanned_pdf(files, ["Upside down or not"])
        bin_dir = home / "bin"
        bin_dir.mkdir()
        (bin_dir / "tesseract").write_text(UNTELLABLE_TESSERACT)
        (bin_dir / "tesseract").chmod(0o755)
        app = App(self.display, home, env={"PATH": f"{bin_dir}:{os.environ['PATH']}"}).start()
        try:
            app.wait_for(HOME_READY)
            p = Panels(app)
            p.open_document(scan)
            before = app.js(f"return {ACTIVE}.doc.revision")
            p.open_panel("ocr")
            p.press_primary("ocr")
            p.wait_toast(fill(texts("en")["ocr.unoriented_one"], count=1), timeout=120)
            p.shoot("tools-ocr-unoriented")
            self.assertEqual(app.js(f"return {ACTIVE}.doc.revision"), before)
        finally:
            app.quit()


if __name__ == "__main__":
    unittest.main()
