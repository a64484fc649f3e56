"""The redaction and hidden-information panels on the real window: the e-mail
preset marks a memo's addresses, a page the analysis flags is offered for
replacement by an image, and applying removes the addresses from the back
end's page text and from the saved file; saving with three unapplied marks
drawn on the page asks first, and Cancel keeps the tab unsaved with its
marks; the hidden-information switches follow the back end's report, and
removing everything leaves a saved file without attachments or author; a
redacted word left in a bookmark and the document properties is taken out
through the two panels, the warning staying until neither holds it."""

import json
import subprocess
import time
import unittest

from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.keys import Keys

from harness import App, DisplayTestCase, fresh_dir, make_text_pdf, sha256, wait_until, write_pdf
from tool_panels import ACTIVE, STORE, PanelDriver, Panels, fill, texts, wait_page_drawn

EN = texts("en")
REDACT = "[data-redact-panel]"
SANITIZE = "[data-sanitize-panel]"
MARKS = "document.querySelector('[data-mark-count]')?.dataset.markCount"
ADDRESSES = ("jane.doe@example.org", "press@example.org")


def pdf_string(text):
    return b"(" + text.encode("latin-1").replace(b"\\", b"\\\\").replace(b"(", b"\\(").replace(b")", b"\\)") + b")"


def make_memo(path):
    """Two Letter pages in Helvetica, an address on each; on the second a
    small inline image lies under the address, which the analysis flags."""
    pages = [["Memo for the board", "Contact: " + ADDRESSES[0], "Public text stays"],
             ["Second page", "Reply to " + ADDRESSES[1]]]
    objects = [b"<</Type/Catalog/Pages 2 0 R>>", None, b"<</Type/Font/Subtype/Type1/BaseFont/Helvetica>>"]
    kids = []
    for number, lines in enumerate(pages):
        content = b"BT /F1 12 Tf 72 720 Td 14 TL " + b"".join(pdf_string(line) + b" Tj T* " for line in lines) + b"ET"
        if number == 1:
            content = b"q 0.9 g 220 0 0 24 100 700 cm BI /W 2 /H 2 /CS /G /BPC 8 ID \xc0\xe0\xe0\xc0 EI Q " + content
        objects.append(b"<</Length %d>>stream\n" % len(content) + content + b"\nendstream")
        objects.append(b"<</Type/Page/Parent 2 0 R/MediaBox[0 0 612 792]/Resources<</Font<</F1 3 0 R>>>>"
                       b"/Contents %d 0 R>>" % (len(objects)))
        kids.append(len(objects))
    objects[1] = b"<</Type/Pages/Kids[" + b" ".join(b"%d 0 R" % k for k in kids) + b"]/Count %d>>" % len(kids)
    return write_pdf(path, objects)


def make_hidden_info_pdf(path):
    """One page with an author and title in the document information, an
    attached file and a script run on opening."""
    attached = b"minutes, not for release"
    content = b"BT /F1 12 Tf 72 720 Td (Board memo) Tj ET"
    objects = [
        b"<</Type/Catalog/Pages 2 0 R/Names<</EmbeddedFiles<</Names[(notes.txt) 5 0 R]>>>>"
        b"/OpenAction<</S/JavaScript/JS(app.alert\\(1\\))>>>>",
        b"<</Type/Pages/Kids[7 0 R]/Count 1>>",
        b"<</Type/Font/Subtype/Type1/BaseFont/Helvetica>>",
        b"<</Length %d>>stream\n" % len(content) + content + b"\nendstream",
        b"<</Type/Filespec/F(notes.txt)/UF(notes.txt)/EF<</F 6 0 R>>>>",
        b"<</Type/EmbeddedFile/Length %d>>stream\n" % len(attached) + attached + b"\nendstream",
        b"<</Type/Page/Parent 2 0 R/MediaBox[0 0 612 792]/Resources<</Font<</F1 3 0 R>>>>/Contents 4 0 R>>",
        b"<</Author(Jane Doe)/Title(Board memo)>>",
    ]
    write_pdf(path, objects)
    # The trailer follows the cross-reference table, so naming the information dictionary moves no offset.
    path.write_bytes(path.read_bytes().replace(b"/Root 1 0 R>>", b"/Root 1 0 R/Info 8 0 R>>"))
    return path


def make_properties_pdf(path):
    """One page written "by Jane Doe", whose document information names
    Jane Doe as the author."""
    content = b"BT /F1 12 Tf 72 720 Td (Board memo written by Jane Doe) Tj ET"
    objects = [
        b"<</Type/Catalog/Pages 2 0 R>>",
        b"<</Type/Pages/Kids[5 0 R]/Count 1>>",
        b"<</Type/Font/Subtype/Type1/BaseFont/Helvetica>>",
        b"<</Length %d>>stream\n" % len(content) + content + b"\nendstream",
        b"<</Type/Page/Parent 2 0 R/MediaBox[0 0 612 792]/Resources<</Font<</F1 3 0 R>>>>/Contents 4 0 R>>",
        b"<</Author(Jane Doe)>>",
    ]
    write_pdf(path, objects)
    path.write_bytes(path.read_bytes().replace(b"/Root 1 0 R>>", b"/Root 1 0 R/Info 6 0 R>>"))
    return path


def make_bookmarked_pdf(path):
    """One page written "by Jane Doe"; the table of contents has "Notes on
    Jane Doe" and "Summary", and the document information names Jane Doe as
    the author."""
    content = b"BT /F1 12 Tf 72 720 Td (Board memo written by Jane Doe) Tj ET"
    objects = [
        b"<</Type/Catalog/Pages 2 0 R/Outlines 7 0 R/PageMode/UseOutlines>>",
        b"<</Type/Pages/Kids[5 0 R]/Count 1>>",
        b"<</Type/Font/Subtype/Type1/BaseFont/Helvetica>>",
        b"<</Length %d>>stream\n" % len(content) + content + b"\nendstream",
        b"<</Type/Page/Parent 2 0 R/MediaBox[0 0 612 792]/Resources<</Font<</F1 3 0 R>>>>/Contents 4 0 R>>",
        b"<</Author(Jane Doe)>>",
        b"<</Type/Outlines/First 8 0 R/Last 9 0 R/Count 2>>",
        b"<</Title(Notes on Jane Doe)/Parent 7 0 R/Next 9 0 R/Dest[5 0 R/Fit]>>",
        b"<</Title(Summary)/Parent 7 0 R/Prev 8 0 R/Dest[5 0 R/Fit]>>",
    ]
    write_pdf(path, objects)
    path.write_bytes(path.read_bytes().replace(b"/Root 1 0 R>>", b"/Root 1 0 R/Info 6 0 R>>"))
    return path


def tool_output(*command):
    return subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, check=True, timeout=60).stdout.decode()


class RedactionPanelTest(DisplayTestCase):
    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.home = fresh_dir("homes", "redaction-panel")
        cls.files = cls.home / "files"
        cls.app = App(cls.display, cls.home).start()
        cls.panels = Panels(cls.app)
        cls.ui = PanelDriver(cls.app)

    def open(self, path, panel_label, ready):
        doc = self.panels.open_document(path)
        self.ui.open_panel(panel_label, ready)
        return doc

    def page_text(self, doc, page):
        answer = self.app.call("pdf_page_text", {"doc": doc, "page": page})
        return "".join(segment["text"] for segment in answer["ok"]["segments"])

    def message_box(self, answer):
        found = {}

        def shown():
            found.update(self.app.hook("message_box", {"answer": answer}))
            return "ok" in found

        wait_until(shown, timeout=20, message="the message box")
        return found["ok"]

    def save_as(self, path):
        self.app.js(f"{STORE}.saveAs({STORE}.active)")
        self.panels.answer_dialog([path])
        self.app.wait_for(f"{ACTIVE}.doc.path === {json.dumps(str(path))} && !{ACTIVE}.doc.dirty", timeout=30)

    def test_a_the_email_preset_marks_the_addresses_and_apply_removes_them(self):
        app, ui = self.app, self.ui
        doc = self.open(make_memo(self.files / "memo.pdf"), EN["redact.title"], REDACT)["id"]
        # An expression the back end refuses, typed and sent with Enter: its text shows at the field.
        regex = ui.find(f"{REDACT} input[aria-label='{EN['redact.regex']}']")
        regex.send_keys("(unclosed", Keys.ENTER)
        app.wait_for("document.querySelector('[data-pattern-error]') !== null")
        self.assertEqual(app.js("return document.querySelector('[data-pattern-error]').textContent"),
                         EN["redact.invalidPattern"])
        self.assertEqual(regex.get_attribute("aria-invalid"), "true")
        self.assertIsNone(app.js("return document.querySelector('.toast')"))
        self.assertEqual(app.js(f"return {MARKS}"), "0")
        ui.screenshot("redact-panel-refused-pattern")
        regex.send_keys(Keys.CONTROL, "a")
        regex.send_keys(Keys.BACKSPACE)
        app.wait_for("document.querySelector('[data-pattern-error]') === null")
        ui.find(f"{REDACT} [data-preset=email]").click()
        ui.button(EN["redact.find"]).click()
        ui.wait_toast(fill(EN["redact.found_other"], count=2))
        marks = app.js("return window.redactionStore.getState().byTab[arguments[0]]", str(doc))
        self.assertEqual([(m["page"], m["text"], m["source"]) for m in marks],
                         [(0, ADDRESSES[0], "email"), (1, ADDRESSES[1], "email")])
        app.wait_for("document.querySelector('.pdf-page[data-page=\"0\"] .redact-box') !== null")
        # The same search again finds nothing new.
        ui.clear_toast()
        ui.button(EN["redact.find"]).click()
        ui.wait_toast(EN["redact.foundNone"])
        self.assertEqual(app.js(f"return {MARKS}"), "2")
        ui.screenshots_light_and_dark("redact-panel-marks")

        # The inline image under the second address: the page is offered, switched off.
        ui.button(EN["redact.apply"]).click()
        app.wait_for("document.querySelector('[data-raster-choice]') !== null")
        switch = f"{fill(EN['redact.page'], page=2)} · {EN['redact.reason.image']}"
        self.assertEqual(app.js("return [...document.querySelectorAll('[data-raster-choice] [role=switch]')]"
                                ".map((s) => [s.getAttribute('aria-label'), s.getAttribute('aria-checked')])"),
                         [[switch, "false"]])
        ui.screenshots_light_and_dark("redact-panel-raster-choice")
        app.driver.find_element("css selector", "[data-raster-choice] .btn-danger").click()
        ui.wait_toast(EN["redact.done"], timeout=60)
        self.assertEqual(app.js(f"return {MARKS}"), "0")
        self.assertTrue(app.js(f"return {ACTIVE}.doc.dirty"))
        for page, address in enumerate(ADDRESSES):
            self.assertNotIn(address, self.page_text(doc, page))
        self.assertIn("Public text stays", self.page_text(doc, 0))
        wait_page_drawn(app, 0)
        ui.screenshot("redact-applied-cover")

        saved = self.files / "memo-redacted.pdf"
        self.save_as(saved)
        text = tool_output("pdftotext", str(saved), "-")
        for address in ADDRESSES:
            self.assertNotIn(address, text)
        self.assertIn("Public text stays", text)

    def test_b_saving_with_three_unapplied_marks_asks_first(self):
        app, ui = self.app, self.ui
        path = make_text_pdf(self.files / "guard.pdf", [["Quarterly numbers", "Nothing secret here"]])
        before = sha256(path.read_bytes())
        doc = self.open(path, EN["redact.title"], REDACT)
        key = str(doc["id"])
        # A change to save, so that the tab has something unsaved.
        state = app.call("pdf_pages_rotate", {"doc": doc["id"], "pages": [0], "degrees": 180})["ok"]
        app.js(f"{STORE}.applyState(arguments[0])", state)
        app.wait_for(f"{ACTIVE}.doc.dirty")

        ui.find(f"{REDACT} button[data-mode=area]").click()
        page = ui.find('.pdf-page[data-page="0"]')
        app.wait_for("document.querySelector('.pdf-page[data-page=\"0\"] .redact-layer[data-mode=area]') !== null")
        width = page.size["width"]
        # Offsets from the page's centre; the last drag ends beyond the page's right edge.
        for dx, dy, to_x in [(-200, -200, 120), (-200, -60, 80), (-60, 100, width / 2 + 100)]:
            ActionChains(app.driver).move_to_element_with_offset(page, dx, dy).click_and_hold() \
                .move_by_offset(to_x, 30).release().perform()
        app.wait_for(f"{MARKS} === '3'")
        marks = app.js("return window.redactionStore.getState().byTab[arguments[0]]", key)
        page_width = doc["pageSizes"][0][0]
        self.assertEqual([m["source"] for m in marks], ["area"] * 3)
        self.assertAlmostEqual(max(m["rects"][0]["x"] + m["rects"][0]["w"] for m in marks), page_width, places=3)
        ui.find(f"{REDACT} button[data-mode=area]").click()  # marking off
        ui.screenshots_light_and_dark("redact-panel-area-marks")

        app.js(f"{STORE}.save(arguments[0])", key)
        question = self.message_box("cancel")
        self.assertEqual(question["message"], fill(EN["redact.unappliedBody"], count=3))
        self.assertIn(EN["redact.saveAnyway"], question["buttons"])
        wait_until(lambda: "err" in app.hook("message_box"), message="the box to close")
        time.sleep(0.3)
        self.assertTrue(app.js(f"return {ACTIVE}.doc.dirty"))
        self.assertEqual(sha256(path.read_bytes()), before)
        self.assertEqual(app.js(f"return {MARKS}"), "3")

        # "Save anyway" saves, and the marks stay for later.
        app.js(f"{STORE}.save(arguments[0])", key)
        self.message_box("ok")
        app.wait_for(f"!{ACTIVE}.doc.dirty", timeout=30)
        self.assertNotEqual(sha256(path.read_bytes()), before)
        self.assertEqual(app.js(f"return {MARKS}"), "3")

    def test_b2_selected_text_becomes_a_mark_of_its_characters(self):
        app, ui = self.app, self.ui
        doc = self.open(make_text_pdf(self.files / "selection.pdf", [["Title line", "Call Jane on Monday"]]),
                        EN["redact.title"], REDACT)
        ui.find(f"{REDACT} button[data-mode=text]").click()
        span = "[...document.querySelectorAll('.pdf-page[data-page=\"0\"] .pdf-text-layer span')]" \
               ".find((s) => s.textContent.includes('Call Jane'))"
        app.wait_for(f"{span} !== undefined", timeout=30)
        # "Jane on" selected in the page's text layer, then the mouse released.
        app.js(f"const span = {span}; const text = span.firstChild; const range = document.createRange();"
               "range.setStart(text, 5); range.setEnd(text, 12);"
               "getSelection().removeAllRanges(); getSelection().addRange(range);"
               "window.dispatchEvent(new MouseEvent('mouseup', {button: 0, bubbles: true}));")
        app.wait_for(f"{MARKS} === '1'")
        mark = app.js("return window.redactionStore.getState().byTab[arguments[0]][0]", str(doc["id"]))
        self.assertEqual((mark["page"], mark["text"], mark["source"]), (0, "Jane on", "text"))
        segments = app.call("pdf_page_text", {"doc": doc["id"], "page": 0})["ok"]["segments"]
        start = next(s["start"] for s in segments if "Call Jane" in s["text"]) + 5
        expected = app.call("pdf_redact_rects", {"doc": doc["id"], "page": 0, "ranges": [[start, start + 7]]})["ok"]
        self.assertEqual(mark["rects"], expected)
        app.wait_for("getSelection().isCollapsed")
        ui.find(f"{REDACT} button[data-mode=text]").click()  # marking off

    def redact_leaving_text(self, path, term):
        """Opens the file in the redaction panel, marks the one place the
        term shows on the page and applies: the text remains elsewhere."""
        ui = self.ui
        self.open(path, EN["redact.title"], REDACT)
        ui.find(f"{REDACT} input[aria-label='{EN['redact.term']}']").send_keys(term, Keys.ENTER)
        ui.wait_toast(fill(EN["redact.found_one"], count=1))
        ui.button(EN["redact.apply"]).click()
        ui.wait_toast(EN["redact.doneRemaining"], timeout=60)

    def test_b3_text_left_in_the_document_properties_is_named_and_leads_to_hidden_information(self):
        app, ui = self.app, self.ui
        self.redact_leaving_text(make_properties_pdf(self.files / "properties.pdf"), "Jane Doe")
        notice = "document.querySelector('[data-redact-remaining]')?.textContent ?? ''"
        app.wait_for(f"({notice}).includes({json.dumps(EN['redact.place.info'])})")
        ui.screenshots_light_and_dark("redact-panel-text-remains")
        ui.button(EN["redact.openHidden"]).click()
        app.wait_for(f"document.querySelector('{SANITIZE} [role=switch]') !== null", timeout=30)
        self.assertEqual(app.js(f"return [...document.querySelectorAll('{SANITIZE} [role=switch]')]"
                                ".map((s) => s.getAttribute('aria-label'))"), [EN["sanitize.metadata"]])

    def test_b4_a_redacted_word_left_in_a_bookmark_is_taken_out_through_the_panels(self):
        app, ui = self.app, self.ui
        self.redact_leaving_text(make_bookmarked_pdf(self.files / "bookmarked.pdf"), "Jane Doe")
        notice = "document.querySelector('[data-redact-remaining] p')?.textContent ?? ''"
        places = lambda *names: fill(EN["redact.remaining"], places=", ".join(EN["redact.place." + n] for n in names))
        app.wait_for(f"({notice}) === {json.dumps(places('bookmarks', 'info'))}")
        ui.screenshot("redact-panel-bookmark-remains")

        # The hidden-information panel removes the document properties; the
        # warning stays there, naming the table of contents.
        ui.button(EN["redact.openHidden"]).click()
        app.wait_for(f"document.querySelector('{SANITIZE} [role=switch]') !== null", timeout=30)
        ui.clear_toast()
        ui.button(EN["sanitize.remove"]).click()
        ui.wait_toast(EN["sanitize.done"])
        app.wait_for(f"document.querySelector('{SANITIZE} .qve-title')?.textContent === {json.dumps(EN['sanitize.none'])}",
                     timeout=30)
        app.wait_for(f"({notice}) === {json.dumps(places('bookmarks'))}", timeout=30)
        ui.screenshots_light_and_dark("sanitize-panel-bookmark-remains")

        # Taking it out asks first; Cancel keeps the title.
        take_out = fill(EN["redact.takeOut"], places=EN["redact.place.bookmarks"])
        ui.button(take_out).click()
        question = self.message_box("cancel")
        self.assertEqual(question["message"], fill(EN["redact.takeOutBody"], places=EN["redact.place.bookmarks"]))
        wait_until(lambda: "err" in app.hook("message_box"), message="the box to close")
        time.sleep(0.3)
        self.assertEqual(app.js(f"return {notice}"), places("bookmarks"))
        ui.button(take_out).click()
        self.message_box("ok")
        ui.wait_toast(EN["redact.takenOut"])
        app.wait_for("document.querySelector('[data-redact-remaining]') === null", timeout=30)
        # Back in the redaction panel, no warning either.
        ui.open_panel(EN["redact.title"], REDACT)
        time.sleep(0.5)
        self.assertIsNone(app.js("return document.querySelector('[data-redact-remaining]')"))

        saved = self.files / "bookmarked-clean.pdf"
        self.save_as(saved)
        self.assertNotIn("Jane Doe", tool_output("pdftotext", str(saved), "-"))
        outline = tool_output("mutool", "show", str(saved), "outline")
        self.assertIn("Notes on", outline)
        self.assertIn("Summary", outline)
        self.assertNotIn("Jane", outline)
        self.assertNotIn("Jane", tool_output("pdfinfo", str(saved)))
        self.assertEqual(subprocess.run(["qpdf", "--check", str(saved)], stdout=subprocess.DEVNULL).returncode, 0)

    def test_c_the_hidden_information_switches_follow_the_report_and_removal_clears_it(self):
        app, ui = self.app, self.ui
        path = make_hidden_info_pdf(self.files / "hidden.pdf")
        doc = self.open(path, EN["sanitize.title"], f"{SANITIZE} [role=switch]")["id"]
        report = app.call("pdf_redact_hidden_info", {"doc": doc})["ok"]
        self.assertEqual((report["metadata"], report["attachments"], report["scripts"]), (True, 1, 1))
        expected = [EN["sanitize.metadata"]] if report["metadata"] else []
        expected += [f"{EN['sanitize.' + name]} · {report[name]}"
                     for name in ("attachments", "scripts", "annotationAuthors", "hiddenLayers") if report[name] > 0]
        shown = app.js(f"return [...document.querySelectorAll('{SANITIZE} [role=switch]')]"
                       ".map((s) => [s.getAttribute('aria-label'), s.getAttribute('aria-checked')])")
        self.assertEqual(shown, [[label, "true"] for label in expected])
        ui.screenshots_light_and_dark("sanitize-panel")

        ui.button(EN["sanitize.remove"]).click()
        ui.wait_toast(EN["sanitize.done"])
        app.wait_for(f"document.querySelector('{SANITIZE} .qve-title')?.textContent === {json.dumps(EN['sanitize.none'])}",
                     timeout=30)
        ui.screenshots_light_and_dark("sanitize-panel-empty")

        saved = self.files / "hidden-clean.pdf"
        self.save_as(saved)
        self.assertIn("has no embedded files", tool_output("qpdf", "--list-attachments", str(saved)))
        info = tool_output("pdfinfo", str(saved))
        self.assertNotIn("Author:", info)
        self.assertIn("Pages:", info)


if __name__ == "__main__":
    unittest.main()
