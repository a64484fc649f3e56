"""The convert panel in the real window: pages to PNG with the proposed name,
progress and a cancel that leaves no files, Word export, images to PDF from
the home screen and from the panel, the page range the picker refuses and
back-end failures shown in English and Korean, in light and dark."""

import struct
import time
import unittest

import docx

from harness import App, DisplayTestCase, fresh_dir, make_text_pdf
from tool_panels import Panels, texts, fill, write_png

HOME_READY = "document.querySelector('[data-home]:not([data-home=loading])') !== null"


def png_size(path):
    width, height = struct.unpack(">II", path.read_bytes()[16:24])
    return width, height


class ConvertPanelTest(DisplayTestCase):
    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        home = fresh_dir("homes", "tools-convert")
        files = home / "files"
        cls.out = home / "out"
        cls.out.mkdir(parents=True)
        cls.report = make_text_pdf(files / "report.pdf", [[f"Page {n} of the report", "Second line"] for n in range(1, 6)])
        # Page images of 5100 x 6600 pixels at 600 dpi take a while to render
        # and encode, so an export of them can be stopped between two pages.
        cls.slow = make_text_pdf(files / "slow.pdf", [[f"Large page {n}"] for n in range(1, 11)])
        cls.images = [write_png(files / "first.png", 120, 160, lambda x, y: (x * 2) % 256),
                      write_png(files / "second.png", 160, 120, lambda x, y: (y * 2) % 256)]
        cls.broken = files / "broken.png"
        cls.broken.write_bytes(b"this is no image at all")
        cls.en = texts("en")
        cls.ko = texts("ko")
        cls.app = App(cls.display, home).start()
        cls.app.wait_for(HOME_READY)
        cls.panels = Panels(cls.app)

    def test_a_images_to_pdf_from_the_empty_home_screen_opens_a_two_page_tab(self):
        p = self.panels
        self.app.wait_for("document.querySelector('[data-home=empty]') !== null")
        p.shoot("tools-home-empty-images")
        self.app.js("document.querySelectorAll('[data-home=empty] .qve-action')[1].click()")
        request = p.answer_dialog(self.images)
        self.assertTrue(request["multiple"])
        self.assertEqual(request["filters"], [{"name": "Images", "extensions": ["png", "jpg", "jpeg", "webp"]}])
        target = self.out / "album.pdf"
        request = p.answer_dialog([target])
        self.assertEqual(request["defaultPath"], str(self.images[0].with_suffix(".pdf")))
        self.app.wait_for(f"window.documentStore.getState().tabs.some((t) => t.doc.path === '{target}')", timeout=60)
        self.assertEqual(self.app.js(f"return window.documentStore.getState().tabs.find((t) => t.doc.path === "
                                     f"'{target}').doc.pageCount"), 2)
        p.wait_toast(fill(self.en["convert.imagesDone"], name="album.pdf"))
        p.shoot("tools-images-to-pdf-opened")

    def test_b_png_export_proposes_the_name_and_writes_one_file_per_page(self):
        p = self.panels
        p.open_document(self.report)
        p.open_panel("convert")
        p.choose("convert", 0, "PNG")
        self.assertEqual(self.app.js("return document.querySelectorAll('[data-panel=convert] .select-trigger')[1]"
                                     ".textContent"), "150 dpi")
        p.shoot("tools-convert-light")
        p.press_primary("convert")
        request = p.answer_dialog([self.out / "report.png"])
        self.assertEqual(request["defaultPath"], str(self.report.with_suffix(".png")))
        self.assertEqual(request["filters"], [{"name": "PNG", "extensions": ["png"]}])
        p.wait_toast(fill(self.en["convert.done_other"], count=5))
        written = sorted(self.out.glob("report-*.png"))
        self.assertEqual(len(written), 5)
        # Letter pages at 150 dots per inch.
        self.assertEqual({png_size(path) for path in written}, {(1275, 1650)})

    def test_c_cancel_mid_way_writes_no_further_files(self):
        p = self.panels
        p.open_document(self.slow)
        p.open_panel("convert")
        p.choose("convert", 0, "PNG")
        p.choose("convert", 1, "600 dpi")
        p.press_primary("convert")
        folder = self.out / "slow"
        folder.mkdir()
        p.answer_dialog([folder / "slow.png"])
        self.app.wait_for("document.querySelector('[data-panel=convert] .job-progress') !== null")
        cancel = "document.querySelector('[data-panel=convert] .job-progress .icon-btn')"
        try:
            self.app.wait_for(f"{cancel} !== null && !{cancel}.disabled && "
                              "document.querySelector('[data-panel=convert] [role=progressbar]')"
                              ".getAttribute('aria-valuenow') >= 1", timeout=60)
            p.shoot("tools-convert-progress")
        finally:
            self.app.js(f"{cancel}?.click()")
        self.app.wait_for("document.querySelector('[data-panel=convert] .job-progress') === null", timeout=60)
        after_cancel = sorted(folder.iterdir())
        time.sleep(2)
        self.assertEqual(sorted(folder.iterdir()), after_cancel)
        # The files written before the cancel are taken away again.
        self.assertEqual(after_cancel, [])
        self.assertNotEqual(self.app.js("return document.querySelector('.toast')?.textContent ?? ''"),
                            fill(self.en["convert.done_other"], count=5))

    def test_d_word_export_opens_in_python_docx(self):
        p = self.panels
        p.open_document(self.report)
        p.open_panel("convert")
        self.assertEqual(self.app.js("return document.querySelector('[data-panel=convert] .select-trigger')"
                                     ".textContent"), "Word (.docx)")
        p.press_primary("convert")
        target = self.out / "report.docx"
        request = p.answer_dialog([target])
        self.assertEqual(request["defaultPath"], str(self.report.with_suffix(".docx")))
        p.wait_toast(fill(self.en["convert.done_one"], count=1))
        document = docx.Document(str(target))
        text = "\n".join(paragraph.text for paragraph in document.paragraphs)
        self.assertIn("Page 3 of the report", text)

    def errors_in(self, code, table):
        p = self.panels
        p.open_document(self.report)
        p.open_panel("convert")
        # A range past the end is refused in the panel and never sent.
        p.choose("convert", 1, table["convert.customPages"])
        p.expect_range_refused("convert", "4 - 9", fill(table["convert.rangeOutside"], total=5))
        p.shoot(f"tools-convert-range-{code}")
        p.type_range("convert", "2–3")
        self.app.wait_for("document.querySelector('[data-range-error]') === null")
        # A folder that does not exist: the back end cannot write the file.
        p.press_primary("convert")
        p.answer_dialog([self.out / "missing-folder" / "report.docx"])
        p.wait_toast(table["convert.writeFailed"])
        p.shoot(f"tools-convert-error-{code}")
        # A file that is no image.
        self.app.js("document.querySelectorAll('[data-panel=convert] .tool-actions .btn')[1].click()")
        p.answer_dialog([self.broken])
        p.answer_dialog([self.out / f"broken-{code}.pdf"])
        p.wait_toast(table["convert.unsupportedImage"])
        p.shoot(f"tools-images-error-{code}")
        self.assertFalse((self.out / f"broken-{code}.pdf").exists())

    def test_e_back_end_errors_show_their_text_in_english_and_korean(self):
        self.errors_in("en", self.en)
        self.panels.set_language("ko", "한국어")
        try:
            self.errors_in("ko", self.ko)
        finally:
            self.panels.set_language("en", "English")

    def test_f_dark_theme(self):
        p = self.panels
        p.open_document(self.report)
        p.open_panel("convert")
        p.set_dark(True)
        try:
            p.choose("convert", 0, "JPG")
            p.shoot("tools-convert-dark")
        finally:
            p.set_dark(False)


if __name__ == "__main__":
    unittest.main()
