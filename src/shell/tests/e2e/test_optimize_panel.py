"""The size-reduction panel on the real window: a reduction into a new file
proposes "<name>-compressed.pdf", adds ".pdf" to a name typed without it
before the replace question, and shows before and after sizes equal to the
sizes of the two files on disk; a file that cannot be written shows its
message in the interface language; a reduction of the document itself shows
as its after size the size that saving it then writes, object streams
included."""

import subprocess
import unittest

from harness import App, DisplayTestCase, fresh_dir, wait_until, write_pdf
from tool_panels import ACTIVE, STORE, PanelDriver, Panels

PANEL = "[data-optimize-panel]"
RESULT = "document.querySelector('[data-optimize-result]')"


def make_wasteful_pdf(path, pages):
    """Pages that each carry their own copy of the same long, uncompressed
    content stream and font: merging duplicates and compressing the document
    structure make the file clearly smaller."""
    text = b"BT /F1 11 Tf 72 720 Td 13 TL " + b"(All work and no play makes a dull report.) Tj T* " * 40 + b"ET"
    objects = [b"<</Type/Catalog/Pages 2 0 R>>", None]
    kids = []
    for _ in range(pages):
        objects.append(b"<</Type/Font/Subtype/Type1/BaseFont/Helvetica>>")
        font = len(objects)
        objects.append(b"<</Length %d>>stream\n" % len(text) + text + b"\nendstream")
        content = len(objects)
        objects.append(b"<</Type/Page/Parent 2 0 R/MediaBox[0 0 612 792]/Resources<</Font<</F1 %d 0 R>>>>"
                       b"/Contents %d 0 R>>" % (font, content))
        kids.append(len(objects))
    objects[1] = b"<</Type/Pages/Kids[" + b" ".join(b"%d 0 R" % k for k in kids) + b"]/Count %d>>" % len(kids)
    return write_pdf(path, objects)


class OptimizePanelTest(DisplayTestCase):
    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.home = fresh_dir("homes", "optimize-panel")
        cls.files = cls.home / "files"
        cls.report = make_wasteful_pdf(cls.files / "Report.pdf", 12)
        cls.app = App(cls.display, cls.home, args=[str(cls.report)]).start()
        cls.app.wait_for(f"{ACTIVE}?.doc.name === 'Report.pdf'", timeout=30)
        cls.ui = PanelDriver(cls.app)

    def save_as(self, path):
        """The save dialog over the window once it shows, answered with path as the typed name."""
        return Panels(self.app).answer_dialog([path])

    def message_box(self, answer):
        found = {}

        def shown():
            found.update(self.app.hook("message_box", {"answer": answer}))
            return "ok" in found

        wait_until(shown, timeout=20, message="the replace question")
        return found["ok"]

    def sizes(self):
        return self.app.js("return [...document.querySelectorAll('[data-optimize-result] data')]"
                           ".map((d) => [d.dataset.size, Number(d.value), d.textContent])")

    def test_a_reduction_into_a_new_file_shows_the_sizes_on_disk(self):
        ui, app = self.ui, self.app
        ui.open_panel("Reduce size", PANEL)
        ui.screenshots_light_and_dark("optimize-panel")
        # An earlier result of the same name: typed as "Report small", it is
        # the file "Report small.pdf" that the replace question names.
        earlier = self.files / "Report small.pdf"
        earlier.write_bytes(b"an older copy")
        ui.button("Compress").click()
        dialog = self.save_as(self.files / "Report small")
        self.assertEqual((dialog["save"], dialog["defaultPath"]), (True, str(self.files / "Report-compressed.pdf")))
        question = self.message_box("ok")
        self.assertIn("\u201cReport small.pdf\u201d already exists", question["message"])
        app.wait_for(f"{RESULT} !== null", timeout=60)

        written = self.files / "Report small.pdf"
        self.assertFalse((self.files / "Report small").exists())
        before, after = self.report.stat().st_size, written.stat().st_size
        self.assertLess(after, before)
        shown = self.sizes()
        self.assertEqual([(kind, value) for kind, value, _ in shown], [("before", before), ("after", after)])
        # The texts are the same sizes as the interface formats them.
        formatted = app.js("return [...arguments].map((n) => { let v = n, u = 0; const units = "
                           "['byte','kilobyte','megabyte','gigabyte']; while (v >= 1024 && u < 3) { v /= 1024; u++; }"
                           " return new Intl.NumberFormat('en', {style: 'unit', unit: units[u], unitDisplay: 'short',"
                           " maximumFractionDigits: u === 0 ? 0 : 1}).format(v); })", before, after)
        self.assertEqual([text for _, _, text in shown], formatted)
        saving = round((1 - after / before) * 100)
        self.assertEqual(app.js("return document.querySelector('[data-saving]').textContent"), f"\u2212{saving}%")
        self.assertFalse(app.js(f"return {ACTIVE}.doc.dirty"))  # the open document is untouched
        ui.screenshots_light_and_dark("optimize-panel-result")

    def test_b_a_file_that_cannot_be_written_shows_the_message_in_english_and_korean(self):
        ui = self.ui
        ui.open_panel("Reduce size", PANEL)
        # A folder of the kernel's that takes no new files, even from root.
        unwritable = "/proc/Report small.pdf"
        for own_name, page_lang, run, message, shot in [
            ("English", "en", "Compress", "Could not write the file", "optimize-panel-write-failed-en"),
            ("한국어", "ko", "압축", "파일을 쓸 수 없습니다", "optimize-panel-write-failed-ko"),
        ]:
            with self.subTest(language=page_lang):
                ui.clear_toast()
                if page_lang != "en":
                    ui.language(own_name, page_lang)
                try:
                    ui.button(run).click()
                    self.save_as(unwritable)
                    ui.wait_toast(message, timeout=60)
                    ui.screenshot(shot)
                finally:
                    if page_lang != "en":
                        ui.language("English", "en")

    def test_c_a_reduction_of_this_document_shows_the_size_its_save_writes(self):
        ui, app = self.ui, self.app
        ui.open_panel("Reduce size", PANEL)
        target = f"document.querySelector('{PANEL} [data-target=document]')"
        app.js(f"{target}.click()")
        app.wait_for(f"{target}.getAttribute('aria-checked') === 'true'")
        before_file = self.report.stat().st_size
        ui.button("Compress").click()
        app.wait_for(f"{RESULT} !== null && {ACTIVE}.doc.dirty === true", timeout=60)
        shown = dict((kind, value) for kind, value, _ in self.sizes())
        self.assertLess(shown["after"], before_file)

        app.js(f"{STORE}.save({STORE}.active)")
        app.wait_for(f"{ACTIVE}.doc.dirty === false", timeout=30)
        self.assertEqual(self.report.stat().st_size, shown["after"])
        self.assertEqual(app.js(f"return {ACTIVE}.doc.fileSize"), shown["after"])
        xref = subprocess.run(["qpdf", "--show-xref", str(self.report)], capture_output=True, text=True)
        self.assertIn("compressed", xref.stdout)
        self.assertEqual(subprocess.run(["qpdf", "--check", str(self.report)], capture_output=True).returncode, 0)


if __name__ == "__main__":
    unittest.main()
