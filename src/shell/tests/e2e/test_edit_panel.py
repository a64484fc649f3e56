"""The content-edit panel and page layer on the real window: text added with
the pointer, moved and then whited out shows in the re-rendered page after
each step and in `pdftotext` of the saved file, and undo brings the page
back; a move or a corner resize never leaves the page. On a page shown turned
by 90 degrees and on a page whose crop box lies away from the origin, new
text lands where the pointer was pressed. Double-click retypes a text, the
size field restyles it, a drawn link area takes a web address, images come
from the file dialog and the Delete key removes the selected object. Text
typed on a page whose content ends inside an unclosed inline image is
refused with a toast that says why; a text in a font without metrics has a
box to select and drag.
Screenshots of the panel in light and dark go to build/e2e/screenshots."""

import subprocess
import unittest

from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.actions.action_builder import ActionBuilder
from selenium.webdriver.common.keys import Keys

from harness import App, DisplayTestCase, fresh_dir, make_text_pdf, wait_until, write_pdf
from tool_panels import (ACTIVE, STORE, SETTLE, PanelDriver, Panels, close_documents, double_click, texts,
                         wait_view_settled, write_png)

# Dark pixels and a checksum of a view-space rect of a page's base image (its canvas is unrotated), once
# that image shows the document's current revision at the scale the page is shown at now: null while the
# canvas still holds an image drawn before a change or before the zoom settled (a tab opens at fit width).
REGION = """
const [page, x, y, w, h] = arguments;
const c = document.querySelector(`.pdf-page[data-page="${page}"] canvas.pdf-base`);
if (c === null || c.style.opacity !== '1') return null;
const tab = %s;
const shown = window.viewerProbe.drawn[`${tab.doc.id}:${page}`];
if (shown === undefined || shown.revision !== tab.doc.revision) return null;
if (Math.abs(c.width - c.offsetWidth * window.devicePixelRatio) > 2) return null;
const k = c.width / tab.doc.pageSizes[page][0];
const left = Math.max(0, Math.round(x * k)), top = Math.max(0, Math.round(y * k));
const width = Math.min(c.width - left, Math.round(w * k)), height = Math.min(c.height - top, Math.round(h * k));
const d = c.getContext('2d').getImageData(left, top, width, height).data;
let dark = 0, sum = 0;
for (let i = 0; i < d.length; i += 4) {
  if (d[i] < 128) dark++;
  sum = (sum * 31 + d[i] + 7 * d[i + 1] + 13 * d[i + 2]) %% 1000000007;
}
return {dark, sum, revision: tab.doc.revision, width: c.width};
""" % ACTIVE

# The page element's box on screen and its CSS pixels per point.
PAGE_BOX = """
const [page] = arguments;
const r = document.querySelector(`.pdf-page[data-page="${page}"]`).getBoundingClientRect();
const tab = %s;
const [w] = tab.doc.pageSizes[page];
const turned = tab.view.rotation === 90 || tab.view.rotation === 270;
return {left: r.left, top: r.top, width: r.width, height: r.height, scale: (turned ? r.height : r.width) / w};
""" % ACTIVE


def make_one_page_pdf(path, text, page_entries):
    """One Letter page drawing text (content in Helvetica as /F1), with page_entries added to its dictionary."""
    objects = [b"<</Type/Catalog/Pages 2 0 R>>", b"<</Type/Pages/Kids[5 0 R]/Count 1>>",
               b"<</Type/Font/Subtype/Type1/BaseFont/Helvetica>>",
               b"<</Length %d>>stream\n" % len(text) + text + b"\nendstream",
               b"<</Type/Page/Parent 2 0 R/MediaBox[0 0 612 792]" + page_entries +
               b"/Resources<</Font<</F1 3 0 R>>>>/Contents 4 0 R>>"]
    return write_pdf(path, objects)


def make_cropped_pdf(path):
    """One Letter page whose crop box starts at (100, 150): a line of text sits inside it."""
    return make_one_page_pdf(path, b"BT /F1 12 Tf 120 650 Td (Inside the crop box) Tj ET", b"/CropBox[100 150 500 700]")


def make_turned_pdf(path):
    """One page turned by 90 degrees in the file (/Rotate 90) holding one line of text, and a word drawn as a
    clip (render mode 7) that clips the square after it: that word cannot move without moving the square's
    edge."""
    text = (b"BT /F1 14 Tf 72 700 Td (A line on a turned page) Tj ET "
            b"q BT 7 Tr /F1 40 Tf 300 500 Td (Clip) Tj ET 0 0 1 rg 290 490 200 60 re f Q")
    return make_one_page_pdf(path, text, b"/Rotate 90")


def make_open_image_pdf(path):
    """One page with a line of text whose content ends inside a 2 x 2 inline image that no "EI" closes."""
    return make_one_page_pdf(path, b"BT /F1 24 Tf 72 100 Td (Hello) Tj ET q 100 0 0 100 72 500 cm "
                                   b"BI /W 2 /H 2 /CS /G /BPC 8 ID \x01\xfe\xfe\x01", b"")


def make_no_metrics_pdf(path):
    """One page with one text in a font without metrics: a Type0 font over a CIDFontType2 that embeds no
    program, gives no widths and no metrics, whose codes name glyphs the engine's substitute lacks."""
    text = b"BT /F2 24 Tf 72 700 Td <7F017F02> Tj ET"
    objects = [b"<</Type/Catalog/Pages 2 0 R>>", b"<</Type/Pages/Kids[3 0 R]/Count 1>>",
               b"<</Type/Page/Parent 2 0 R/MediaBox[0 0 612 792]/Resources<</Font<</F2 5 0 R>>>>/Contents 4 0 R>>",
               b"<</Length %d>>stream\n" % len(text) + text + b"\nendstream",
               b"<</Type/Font/Subtype/Type0/BaseFont/NoMetrics/Encoding/Identity-H/DescendantFonts[6 0 R]>>",
               b"<</Type/Font/Subtype/CIDFontType2/BaseFont/NoMetrics"
               b"/CIDSystemInfo<</Registry(Adobe)/Ordering(Identity)/Supplement 0>>/FontDescriptor 7 0 R>>",
               b"<</Type/FontDescriptor/FontName/NoMetrics/Flags 4/ItalicAngle 0/StemV 80>>"]
    return write_pdf(path, objects)


def make_blank_pdf(path):
    objects = [b"<</Type/Catalog/Pages 2 0 R>>", b"<</Type/Pages/Kids[3 0 R]/Count 1>>",
               b"<</Type/Page/Parent 2 0 R/MediaBox[0 0 612 792]>>"]
    return write_pdf(path, objects)


class EditPanelTest(DisplayTestCase):
    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.home = fresh_dir("homes", "edit-panel")
        cls.write_files()
        cls.app = App(cls.display, cls.home, args=[str(cls.letter)]).start()
        cls.app.wait_for(f"{ACTIVE}?.doc.name === 'Letter.pdf'", timeout=30)
        cls.ui = PanelDriver(cls.app)

    @classmethod
    def write_files(cls):
        files = cls.home / "files"
        cls.letter = make_text_pdf(files / "Letter.pdf", [["Quarterly figures", "Second line of the letter"], ["Page two"]])
        cls.cropped = make_cropped_pdf(files / "Cropped.pdf")
        cls.turned = make_turned_pdf(files / "Turned.pdf")
        cls.blank = make_blank_pdf(files / "Blank.pdf")
        cls.open_image = make_open_image_pdf(files / "OpenImage.pdf")
        cls.no_metrics = make_no_metrics_pdf(files / "NoMetrics.pdf")
        cls.form_letter = make_text_pdf(files / "FormLetter.pdf", [["Name:      Alice    Smith", "Kind regards, Jorg"]])

    def setUp(self):
        # Each case opens its files as they were made (one case saves the letter), whatever a case
        # before it left open or changed.
        close_documents(self.app)
        self.write_files()


    # --- helpers -------------------------------------------------------------
    def doc(self):
        return self.js(f"return {ACTIVE}.doc")

    def open(self, path):
        self.js("window.openPaths([arguments[0]])", str(path))
        self.app.wait_for(f"{ACTIVE}?.doc.path === {str(path)!r}", timeout=30)
        # The whole page on screen, so that every pointer position of the tests is in the window.
        self.js(f"{STORE}.setView({STORE}.active, {{fit: 'page', rotation: 0}})")
        self.js(f"{STORE}.goToPage({STORE}.active, 0)")
        self.app.js(SETTLE)

    def open_edit_panel(self):
        self.js(f"{STORE}.openPanel('edit')")
        self.app.wait_for("document.querySelector('[data-panel=edit]') !== null")
        wait_view_settled(self.app)

    def choose_tool(self, tool):
        self.ui.find(f"[data-panel=edit] [data-edit-tool={tool}]").click()
        self.app.wait_for(f"document.querySelector('.pdf-edit-layer')?.dataset.editTool === '{tool}'")

    def region(self, rect, page=0):
        return self.js(REGION, page, *rect)

    def drawn(self, rect, revision, page=0):
        """The region once the page's image of that revision is drawn at the page's scale."""
        found = {}

        def ready():
            value = self.region(rect, page)
            if value is None or value["revision"] != revision:
                return False
            found.update(value)
            return True
        wait_until(ready, timeout=30, message=f"page {page} drawn at revision {revision}")
        return found

    def wait_region(self, rect, condition, message, page=0):
        found = {}
        seen = []

        def ready():
            value = self.region(rect, page)
            seen[:] = [value]
            if value is None or not condition(value):
                return False
            found.update(value)
            return True
        try:
            wait_until(ready, timeout=30, message=message)
        except AssertionError as error:
            raise AssertionError(f"{error}; last seen {seen}") from None
        return found

    def client_point(self, x, y, page=0):
        """Where view-space point (x, y) of the page shows on screen, for the tab's view rotation, once the page
        stands where it will stay."""
        wait_view_settled(self.app)
        box = self.js(PAGE_BOX, page)
        rotation = self.js(f"return {ACTIVE}.view.rotation")
        s = box["scale"]
        ox, oy = {
            0: (x * s, y * s),
            90: (box["width"] - y * s, x * s),
            180: (box["width"] - x * s, box["height"] - y * s),
            270: (y * s, box["height"] - x * s),
        }[rotation]
        return box["left"] + ox, box["top"] + oy

    def press(self, points):
        """Presses the primary button at the first screen point, moves through the rest and releases."""
        builder = ActionBuilder(self.app.driver)
        pointer = builder.pointer_action
        pointer.move_to_location(round(points[0][0]), round(points[0][1]))
        pointer.pointer_down()
        for x, y in points[1:]:
            pointer.move_to_location(round(x), round(y))
        pointer.pointer_up()
        builder.perform()

    def click_box(self, css):
        """Clicks an element of the page's edit layer once the page stands where it will stay."""
        wait_view_settled(self.app)
        self.ui.find(css).click()

    def open_text_box(self, box):
        """Double-clicks the object's box and waits for its text box to take the focus."""
        wait_view_settled(self.app)
        double_click(self.app, lambda: ActionChains(self.app.driver).double_click(self.ui.find(box)).perform())
        self.app.wait_for("document.activeElement?.classList.contains('pdf-edit-draft')")

    def after_change(self, revision):
        self.app.wait_for(f"{ACTIVE}.doc.revision > {revision}", timeout=30)
        return self.doc()["revision"]

    def objects(self, page=0):
        return self.app.call("pdf_content_objects", {"doc": self.doc()["id"], "page": page})["ok"]

    def text_object(self, text, page=0):
        # PDFium may read a blank at the end of a transformed object's text.
        found = [o for o in self.objects(page) if o["kind"] == "text" and o["text"].strip() == text]
        self.assertEqual(len(found), 1, f"one text object {text!r} among {self.objects(page)}")
        return found[0]

    def type_new_text(self, x, y, text, page=0):
        """Adds text with the pointer at view-space (x, y) and commits it with Ctrl+Enter."""
        revision = self.doc()["revision"]
        self.choose_tool("text")
        self.press([self.client_point(x, y, page)])
        self.app.wait_for("document.activeElement?.classList.contains('pdf-edit-draft')")
        self.app.driver.switch_to.active_element.send_keys(text)
        ActionChains(self.app.driver).key_down(Keys.CONTROL).send_keys(Keys.ENTER).key_up(Keys.CONTROL).perform()
        self.app.wait_for("document.querySelector('.pdf-edit-draft') === null")
        return self.after_change(revision)

    def drag_object(self, text, dx, dy):
        """Drags the box of the text object by (dx, dy) points, from its centre."""
        self.choose_tool("select")
        before = self.text_object(text)
        r = before["rect"]
        self.app.wait_for(f"document.querySelector('.pdf-edit-box[data-index=\"{before['index']}\"]') !== null")
        cx, cy = r["x"] + r["w"] / 2, r["y"] + r["h"] / 2
        revision = self.doc()["revision"]
        self.press([self.client_point(cx, cy), self.client_point(cx + dx / 2, cy + dy / 2),
                    self.client_point(cx + dx, cy + dy)])
        self.after_change(revision)
        return before, self.text_object(text)

    def undo(self):
        revision = self.doc()["revision"]
        self.js(f"{STORE}.undo({STORE}.active)")
        return self.after_change(revision)

    # --- tests ---------------------------------------------------------------
    def test_a_text_added_moved_and_whited_out_shows_after_each_step_and_undo_restores_the_page(self):
        self.open(self.letter)
        self.open_edit_panel()
        start = self.doc()["revision"]
        added_at = (300, 200, 160, 24)      # around the new text's first place
        moved_at = (380, 300, 160, 24)      # around its place after the move
        first_line = (60, 55, 200, 22)      # the fixture's first line, "Quarterly figures"
        page = (0, 0, 612, 792)
        original = self.drawn(page, start)
        self.assertEqual(self.drawn(added_at, start)["dark"], 0)
        self.assertGreater(self.drawn(first_line, start)["dark"], 30)

        # Add: the line shows where the pointer was pressed.
        revision = self.type_new_text(300, 200, "Hello Quorvane")
        added = self.text_object("Hello Quorvane")
        self.assertAlmostEqual(added["rect"]["x"], 300, delta=3)
        self.assertTrue(200 <= added["rect"]["y"] <= 200 + 14, added["rect"])
        self.assertGreater(self.drawn(added_at, revision)["dark"], 30)

        # Move by (80, 100) points: the old place is blank, the new one drawn.
        before, after = self.drag_object("Hello Quorvane", 80, 100)
        self.assertAlmostEqual(after["rect"]["x"] - before["rect"]["x"], 80, delta=2)
        self.assertAlmostEqual(after["rect"]["y"] - before["rect"]["y"], 100, delta=2)
        revision = self.doc()["revision"]
        self.assertEqual(self.drawn(added_at, revision)["dark"], 0)
        self.assertGreater(self.drawn(moved_at, revision)["dark"], 30)

        # Whiteout over the first line of the fixture: the line is gone from the page image.
        self.choose_tool("whiteout")
        self.press([self.client_point(60, 55), self.client_point(150, 70), self.client_point(260, 77)])
        revision = self.after_change(revision)
        self.assertEqual(self.drawn(first_line, revision)["dark"], 0)
        self.assertGreater(self.drawn(moved_at, revision)["dark"], 30)
        self.ui.screenshot("edit-after-whiteout")

        # Saved, the file's text has the new line.
        saved = self.app.js_async(f"{STORE}.save({STORE}.active).then(arguments[0])")
        self.assertTrue(saved)
        text = subprocess.run(["pdftotext", str(self.letter), "-"], check=True, capture_output=True, text=True).stdout
        self.assertIn("Hello Quorvane", text)

        # Three undo steps bring back the page as it was drawn at the start.
        for _ in range(3):
            revision = self.undo()
        self.assertFalse(self.doc()["canUndo"])
        self.wait_region(page, lambda v: v["revision"] == revision and v["sum"] == original["sum"],
                         f"the page drawn as at the start ({original})")
        self.assertEqual([o["text"] for o in self.objects() if o["kind"] == "text"].count("Hello Quorvane"), 0)

    def test_b_a_move_past_the_page_edge_keeps_the_object_on_the_page(self):
        self.open(self.letter)
        self.open_edit_panel()
        self.type_new_text(500, 720, "Edge")
        width, height = self.doc()["pageSizes"][0]
        # The pointer ends some 40 points right of the page's edge.
        _, after = self.drag_object("Edge", 130, 60)
        r = after["rect"]
        # The box is clamped to the page; the object's own bounds may differ from it by rounding.
        self.assertLessEqual(r["x"] + r["w"], width + 1)
        self.assertLessEqual(r["y"] + r["h"], height + 1)
        self.assertGreater(r["x"] + r["w"], width - 3)
        self.undo()
        self.undo()

    def test_c_on_a_page_turned_by_90_degrees_the_text_lands_under_the_pointer(self):
        self.open(self.letter)
        self.open_edit_panel()
        self.js(f"{STORE}.setView({STORE}.active, {{rotation: 90}})")
        self.app.js(SETTLE)
        start = self.doc()["revision"]
        target = (200, 120, 120, 24)
        self.assertEqual(self.drawn(target, start)["dark"], 0)
        revision = self.type_new_text(200, 120, "Turned text")
        added = self.text_object("Turned text")
        self.assertAlmostEqual(added["rect"]["x"], 200, delta=3)
        self.assertTrue(120 <= added["rect"]["y"] <= 120 + 14, added["rect"])
        self.assertGreater(self.drawn(target, revision)["dark"], 30)
        self.ui.screenshot("edit-turned-page")
        self.undo()
        self.js(f"{STORE}.setView({STORE}.active, {{rotation: 0}})")

    def test_d_on_a_page_cropped_away_from_the_origin_the_text_lands_under_the_pointer(self):
        self.open(self.cropped)
        self.open_edit_panel()
        self.assertEqual(self.doc()["pageSizes"][0], [400, 550])
        start = self.doc()["revision"]
        target = (150, 150, 120, 24)
        self.assertEqual(self.drawn(target, start)["dark"], 0)
        revision = self.type_new_text(150, 150, "Cropped text")
        added = self.text_object("Cropped text")
        self.assertAlmostEqual(added["rect"]["x"], 150, delta=3)
        self.assertTrue(150 <= added["rect"]["y"] <= 150 + 14, added["rect"])
        self.assertGreater(self.drawn(target, revision)["dark"], 30)
        self.undo()

    def test_g_double_click_retypes_the_size_field_restyles_and_a_handle_resizes_within_the_page(self):
        self.open(self.letter)
        self.open_edit_panel()
        self.choose_tool("select")
        line = self.text_object("Quarterly figures")
        box = f".pdf-edit-box[data-index=\"{line['index']}\"]"
        self.app.wait_for(f"document.querySelector('{box}') !== null", timeout=30)

        # Double-click opens the text box on the object with its text; the edit is one command.
        revision = self.doc()["revision"]
        self.open_text_box(box)
        self.assertEqual(self.js("return document.activeElement.value"), "Quarterly figures")
        self.app.driver.switch_to.active_element.send_keys(Keys.BACKSPACE * 7, "results")
        ActionChains(self.app.driver).key_down(Keys.CONTROL).send_keys(Keys.ENTER).key_up(Keys.CONTROL).perform()
        revision = self.after_change(revision)
        retyped = self.text_object("Quarterly results")

        # The size field of the selected object restyles it.
        self.app.wait_for(f"document.querySelector('.pdf-edit-box[data-index=\"{retyped['index']}\"]') !== null",
                          timeout=30)
        self.click_box(f".pdf-edit-box[data-index=\"{retyped['index']}\"]")
        size = self.ui.find("[data-edit-section=selected] .number-field-input")
        self.app.wait_for("document.querySelector('[data-edit-section=selected] .number-field-input').value === '12'")
        size.send_keys(Keys.BACKSPACE * 2, "20", Keys.ENTER)
        revision = self.after_change(revision)
        self.assertAlmostEqual(self.text_object("Quarterly results")["fontSize"], 20, delta=0.1)

        # A size within 0.1 % of the object's own changes nothing and says nothing: the restyle after it is
        # the only new step.
        enabled = "document.querySelector('[data-edit-section=selected] .number-field-input')?.disabled === false"
        self.app.wait_for(enabled)
        self.ui.clear_toast()
        size = self.ui.find("[data-edit-section=selected] .number-field-input")
        size.send_keys(Keys.BACKSPACE * 2, "20.01", Keys.ENTER)
        self.app.wait_for(enabled)
        self.assertEqual(self.doc()["revision"], revision)
        size.send_keys(Keys.BACKSPACE * 5, "22", Keys.ENTER)
        self.assertEqual(self.after_change(revision), revision + 1)
        revision += 1
        self.assertIsNone(self.js("return document.querySelector('.toast')?.textContent ?? null"))
        restyled = self.text_object("Quarterly results")
        self.assertAlmostEqual(restyled["fontSize"], 22, delta=0.1)

        # The bottom-right handle dragged far past the page's right edge: the text keeps its ratio and stays
        # on the page.
        width, height = self.doc()["pageSizes"][0]
        handle = f".pdf-edit-box[data-index=\"{restyled['index']}\"] .pdf-edit-handle[data-corner=\"2\"]"
        self.app.wait_for(f"document.querySelector('{handle}') !== null", timeout=30)
        r = restyled["rect"]
        corner = (r["x"] + r["w"], r["y"] + r["h"])
        self.press([self.client_point(*corner), self.client_point(corner[0] + 200, corner[1] + 10),
                    self.client_point(width + 30, corner[1] + 20)])
        self.after_change(revision)
        resized = self.text_object("Quarterly results")["rect"]
        self.assertLessEqual(resized["x"] + resized["w"], width + 1)
        self.assertGreater(resized["w"], r["w"] * 1.5)
        self.assertAlmostEqual(resized["w"] / resized["h"], r["w"] / r["h"], delta=0.1 * r["w"] / r["h"])
        for _ in range(4):
            self.undo()

    def test_h_an_image_is_added_from_a_file_replaced_and_deleted_with_the_delete_key(self):
        self.open(self.letter)
        self.open_edit_panel()
        self.choose_tool("whiteout")  # adding an image returns the tool to select
        files = self.home / "files"
        dark = write_png(files / "dark.png", 40, 30, lambda x, y: 20)
        light = write_png(files / "light.png", 40, 30, lambda x, y: 200)
        ui = Panels(self.app)
        revision = self.doc()["revision"]
        self.ui.button("Add image").click()
        ui.answer_dialog([dark])
        revision = self.after_change(revision)
        self.app.wait_for("document.querySelector('.pdf-edit-layer')?.dataset.editTool === 'select'")
        images = [o for o in self.objects() if o["kind"] == "image"]
        self.assertEqual(len(images), 1)
        box = f".pdf-edit-box[data-index=\"{images[0]['index']}\"]"
        self.app.wait_for(f"document.querySelector('{box}') !== null", timeout=30)
        self.click_box(box)
        self.ui.button("Replace image").click()
        ui.answer_dialog([light])
        revision = self.after_change(revision)
        self.assertEqual(len([o for o in self.objects() if o["kind"] == "image"]), 1)
        # The selection stays on the replaced image; Delete removes it.
        self.app.wait_for("document.querySelector('.pdf-edit-box-selected') !== null", timeout=30)
        ActionChains(self.app.driver).send_keys(Keys.DELETE).perform()
        self.after_change(revision)
        self.assertEqual([o for o in self.objects() if o["kind"] == "image"], [])
        for _ in range(3):
            self.undo()

    def retype(self, text, new_text):
        """Double-clicks the text object and types new_text in place of its text."""
        self.choose_tool("select")
        line = self.text_object(text)
        box = f".pdf-edit-box[data-index=\"{line['index']}\"]"
        self.app.wait_for(f"document.querySelector('{box}') !== null", timeout=30)
        revision = self.doc()["revision"]
        self.open_text_box(box)
        draft = self.app.driver.switch_to.active_element
        draft.send_keys(Keys.CONTROL, "a")
        draft.send_keys(new_text)
        ActionChains(self.app.driver).key_down(Keys.CONTROL).send_keys(Keys.ENTER).key_up(Keys.CONTROL).perform()
        return self.after_change(revision)

    def test_i_our_own_first_line_is_retyped_and_a_turned_page_takes_new_text(self):
        # Two lines added on a blank page: the first, with a text after it, is retyped.
        self.open(self.blank)
        self.open_edit_panel()
        self.type_new_text(72, 72, "First line here")
        self.type_new_text(72, 120, "Second line here")
        self.retype("First line here", "First line edited")
        self.text_object("First line edited")
        self.text_object("Second line here")
        for _ in range(3):
            self.undo()

        # A page turned in the file, holding a line: the new text shows where it was typed, the line stays.
        self.open(self.turned)
        self.open_edit_panel()
        revision = self.type_new_text(300, 400, "Added on the turned page")
        added = self.text_object("Added on the turned page")
        self.assertAlmostEqual(added["rect"]["x"], 300, delta=3)
        self.assertGreater(self.drawn((300, 400, 150, 20), revision)["dark"], 30)
        self.text_object("A line on a turned page")
        self.undo()

    def test_j_a_refused_edit_shows_why_and_changes_nothing(self):
        # The clipping word cannot move alone: the window says so and the page keeps its revision.
        self.open(self.turned)
        self.open_edit_panel()
        self.ui.clear_toast()
        self.choose_tool("select")
        clip = self.text_object("Clip")
        box = f".pdf-edit-box[data-index=\"{clip['index']}\"]"
        self.app.wait_for(f"document.querySelector('{box}') !== null", timeout=30)
        revision = self.doc()["revision"]
        r = clip["rect"]
        cx, cy = r["x"] + r["w"] / 2, r["y"] + r["h"] / 2
        self.press([self.client_point(cx, cy), self.client_point(cx + 20, cy + 20),
                    self.client_point(cx + 40, cy + 40)])
        self.ui.wait_toast(texts("en")["edit.errors.unsafe"])
        self.assertEqual(self.doc()["revision"], revision)
        self.assertEqual(self.text_object("Clip")["rect"], r)

    def test_k_text_typed_where_the_page_content_ends_inside_an_image_says_why_and_changes_nothing(self):
        self.open(self.open_image)
        self.open_edit_panel()
        self.ui.clear_toast()
        revision = self.doc()["revision"]
        self.choose_tool("text")
        self.press([self.client_point(300, 300)])
        self.app.wait_for("document.activeElement?.classList.contains('pdf-edit-draft')")
        self.app.driver.switch_to.active_element.send_keys("Added")
        ActionChains(self.app.driver).key_down(Keys.CONTROL).send_keys(Keys.ENTER).key_up(Keys.CONTROL).perform()
        self.ui.wait_toast(texts("en")["edit.errors.unfinished"])
        self.assertEqual(self.doc()["revision"], revision)
        self.assertEqual([o["text"].strip() for o in self.objects()], ["Hello"])

    def test_l_a_text_in_a_font_without_metrics_has_a_box_that_selects_and_moves_it(self):
        self.open(self.no_metrics)
        self.open_edit_panel()
        self.choose_tool("select")
        [text] = self.objects()
        self.assertAlmostEqual(text["rect"]["h"], 24, delta=0.5)
        box = f".pdf-edit-box[data-index=\"{text['index']}\"]"
        self.app.wait_for(f"document.querySelector('{box}')?.getBoundingClientRect().height > 10", timeout=30)
        r = text["rect"]
        cx, cy = r["x"] + r["w"] / 2, r["y"] + r["h"] / 2
        revision = self.doc()["revision"]
        self.press([self.client_point(cx, cy), self.client_point(cx + 50, cy + 100),
                    self.client_point(cx + 100, cy + 200)])
        self.after_change(revision)
        [moved] = self.objects()
        self.assertAlmostEqual(moved["rect"]["x"], r["x"] + 100, delta=2)
        self.assertAlmostEqual(moved["rect"]["y"], r["y"] + 200, delta=2)
        self.undo()

    def edit_boxes(self, page=0):
        return self.js(f"return document.querySelectorAll('.pdf-page[data-page=\"{page}\"] .pdf-edit-box').length")

    def test_m_blanks_stay_and_a_line_retyped_with_letters_its_font_lacks_stays_one_box(self):
        self.open(self.form_letter)
        self.open_edit_panel()
        self.choose_tool("select")
        # Every blank of a run shows in the text box and stays where it was.
        name = self.text_object("Name:      Alice    Smith")
        box = f".pdf-edit-box[data-index=\"{name['index']}\"]"
        self.app.wait_for(f"document.querySelector('{box}') !== null", timeout=30)
        ActionChains(self.app.driver).double_click(self.ui.find(box)).perform()
        self.app.wait_for("document.activeElement?.classList.contains('pdf-edit-draft')")
        self.assertEqual(self.js("return document.activeElement.value"), "Name:      Alice    Smith")
        ActionChains(self.app.driver).send_keys(Keys.ESCAPE).perform()
        self.retype("Name:      Alice    Smith", "Name:      Ailce    Smith")
        kept = self.text_object("Name:      Ailce    Smith")["rect"]
        for key in ("x", "y", "w", "h"):
            self.assertAlmostEqual(kept[key], name["rect"][key], delta=0.5)

        # Letters the page's font never shows: the line takes a system font for them and stays one box, which
        # retypes again as a whole.
        self.retype("Kind regards, Jorg", "Kind regards, J\u00f6rg & Zo\u00eb")
        self.text_object("Kind regards, J\u00f6rg & Zo\u00eb")
        self.app.wait_for(f"document.querySelectorAll('.pdf-edit-box').length === {len(self.objects())}", timeout=30)
        self.assertEqual(self.edit_boxes(), 2)
        self.retype("Kind regards, J\u00f6rg & Zo\u00eb", "Kind regards, J\u00f6rg & Zoe")
        self.assertEqual([o["text"].strip() for o in self.objects()],
                         ["Name:      Ailce    Smith", "Kind regards, J\u00f6rg & Zoe"])
        for _ in range(3):
            self.undo()

    def test_e_screenshots_of_the_panel_in_light_and_dark(self):
        self.open(self.letter)
        self.open_edit_panel()
        self.choose_tool("select")
        self.app.wait_for("document.querySelector('.pdf-edit-box[data-kind=text]') !== null", timeout=30)
        self.click_box(".pdf-edit-box[data-kind=text]")
        self.app.wait_for("document.querySelector('[data-edit-section=selected]') !== null", timeout=30)
        self.ui.screenshots_light_and_dark("edit-panel-selected")
        # The Escape that closed the settings dialog was the dialog's: the selection stays.
        self.assertTrue(self.js("return document.querySelector('.pdf-edit-box-selected') !== null"))
        # Outside a dialog, Escape drops the selection and leaves the panel open.
        ActionChains(self.app.driver).send_keys(Keys.ESCAPE).perform()
        self.app.wait_for("document.querySelector('.pdf-edit-box-selected') === null")
        self.assertEqual(self.js(f"return {STORE}.panel"), "edit")
        self.choose_tool("text")
        self.ui.screenshots_light_and_dark("edit-panel-text")
        self.choose_tool("select")

    def test_f_a_drawn_link_area_takes_a_web_address_or_a_page(self):
        self.open(self.letter)
        self.open_edit_panel()
        doc = self.doc()["id"]
        self.choose_tool("link")
        self.press([self.client_point(300, 400), self.client_point(400, 430)])
        self.app.wait_for("document.querySelector('#edit-link-url') === document.activeElement")
        confirm = "[data-edit-section=link] .btn-primary"
        page_field = self.ui.find("#edit-link-page")
        page_field.send_keys("9")  # beyond the two pages
        self.assertTrue(self.js(f"return document.querySelector('{confirm}').disabled"))
        self.ui.screenshots_light_and_dark("edit-panel-link")
        # Escape in the form drops the area; a new one is drawn.
        page_field.send_keys(Keys.ESCAPE)
        self.app.wait_for("document.querySelector('[data-edit-section=link]') === null")
        self.assertEqual(self.js(f"return {STORE}.panel"), "edit")
        self.press([self.client_point(300, 400), self.client_point(400, 430)])
        self.app.wait_for("document.querySelector('#edit-link-url') === document.activeElement")
        page_field = self.ui.find("#edit-link-page")
        page_field.send_keys("2")
        self.assertFalse(self.js(f"return document.querySelector('{confirm}').disabled"))
        self.ui.find("#edit-link-url").send_keys("https://example.org/q")
        self.assertTrue(self.js("return document.querySelector('#edit-link-page').disabled"))
        revision = self.doc()["revision"]
        self.ui.find(confirm).click()
        self.after_change(revision)
        self.app.wait_for("document.querySelector('[data-edit-section=link]') === null")
        links = self.app.call("pdf_links", {"doc": doc, "page": 0})["ok"]
        self.assertEqual([(l["uri"], l["page"]) for l in links], [("https://example.org/q", None)])
        r = links[0]["rect"]
        self.assertEqual([round(v) for v in (r["x"], r["y"], r["w"], r["h"])], [300, 400, 100, 30])
        self.undo()
        self.choose_tool("select")


if __name__ == "__main__":
    unittest.main()
