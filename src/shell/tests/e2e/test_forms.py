"""Filling forms and making signatures on the real window: a text field
commits when it loses the focus, the page image shows the value and the saved
file holds it (read back through the back end's field list); Tab from the
last widget wraps to the first; the same text typed again after an undo or
a reset is stored again; flattening a document without a form says so; a
click on one box of a check box whose boxes carry different states ticks
that box alone, on the page and in the saved file (read with qpdf). The signature dialog stores a drawn dot as a small PNG in a private
signature store (XDG_DATA_HOME of the test's own home) and refuses a file
that is not an image, or one above the size limit, storing nothing (the
file reaches the page's file picker from the driver, as WebDriver hands
files to file inputs).
Screenshots of the forms panel and the signature dialog in light and dark."""

import json
import subprocess
import unittest

from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys
from selenium.webdriver.remote.file_detector import UselessFileDetector

from harness import App, DisplayTestCase, fresh_dir, make_text_pdf, run_driver, wait_until, write_pdf
from tool_panels import ACTIVE, STORE, Panels, PanelDriver, texts, wait_view_settled

EN = texts("en")
NAME_RECT = {"x": 72, "y": 68, "w": 300, "h": 24}  # view space of the first field: PDF rect [72 700 372 724]
TYPED = "Ada Lovelace"


def make_form_pdf(path):
    """One Letter page with two text fields and a check box, in that order from the top, without values."""
    def widget(fields):
        return b"<</Type/Annot/Subtype/Widget/F 4/P 3 0 R " + fields + b">>"
    font = b"<</Type/Font/Subtype/Type1/BaseFont/Helvetica/Encoding/WinAnsiEncoding>>"
    objects = [
        b"<</Type/Catalog/Pages 2 0 R/AcroForm<</Fields[4 0 R 5 0 R 6 0 R]/DA(/Helv 0 Tf 0 g)"
        b"/DR<</Font<</Helv 7 0 R>>>>>>>>",
        b"<</Type/Pages/Kids[3 0 R]/Count 1>>",
        b"<</Type/Page/Parent 2 0 R/MediaBox[0 0 612 792]/Annots[4 0 R 5 0 R 6 0 R]>>",
        widget(b"/FT/Tx/T(name)/TU(Your name)/Rect[72 700 372 724]/DA(/Helv 14 Tf 0 g)"),
        widget(b"/FT/Tx/T(city)/Rect[72 650 372 674]/DA(/Helv 0 Tf 0 g)"),
        widget(b"/FT/Btn/T(agree)/V/Off/AS/Off/Rect[72 600 90 618]/MK<<>>"),
        font,
    ]
    return write_pdf(path, objects)


def make_filing_status_pdf(path):
    """One Letter page with one check box field "status" whose three boxes carry the on states S, MJ and HoH
    (only one of them can be on), all off, at PDF y 700, 670 and 640 (18 points square, x 72); an on box is
    filled black."""
    def widget(state, bottom):
        return (b"<</Type/Annot/Subtype/Widget/F 4/Parent 4 0 R/P 3 0 R/AS/Off/AP<</N<</%s 8 0 R/Off 9 0 R>>>>"
                b"/Rect[72 %d 90 %d]>>" % (state, bottom, bottom + 18))

    def appearance(data):
        return b"<</Type/XObject/Subtype/Form/BBox[0 0 18 18]/Length %d>>\nstream\n%s\nendstream" % (len(data), data)
    objects = [
        b"<</Type/Catalog/Pages 2 0 R/AcroForm<</Fields[4 0 R]>>>>",
        b"<</Type/Pages/Kids[3 0 R]/Count 1>>",
        b"<</Type/Page/Parent 2 0 R/MediaBox[0 0 612 792]/Annots[5 0 R 6 0 R 7 0 R]>>",
        b"<</FT/Btn/T(status)/V/Off/Kids[5 0 R 6 0 R 7 0 R]>>",
        widget(b"S", 700), widget(b"MJ", 670), widget(b"HoH", 640),
        appearance(b"0 0 0 rg 0 0 18 18 re f"),
        appearance(b""),
    ]
    return write_pdf(path, objects)


STATUS_BOXES = {state: {"x": 72, "y": top, "w": 18, "h": 18} for state, top in (("S", 74), ("MJ", 104), ("HoH", 134))}

DARK_PIXELS = """
const [rect, pageWidth] = arguments;
const canvas = document.querySelector('.pdf-page[data-page="0"] .pdf-base');
if (!canvas || canvas.style.opacity !== '1' || canvas.width === 0) return -1;
const k = canvas.width / pageWidth;
const data = canvas.getContext('2d').getImageData(Math.round(rect.x * k), Math.round(rect.y * k),
                                                 Math.round(rect.w * k), Math.round(rect.h * k)).data;
let dark = 0;
for (let i = 0; i < data.length; i += 4) if (data[i] < 128 && data[i + 1] < 128 && data[i + 2] < 128) dark++;
return dark;
"""
WIDGETS = "[...document.querySelectorAll('.pdf-form-layer [data-widget]')]"
ACTIVE_WIDGET = "document.activeElement?.dataset?.widget ?? null"


class FormsTest(DisplayTestCase):
    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.home = fresh_dir("homes", "forms")
        cls.form = make_form_pdf(cls.home / "files" / "Form.pdf")
        cls.plain = make_text_pdf(cls.home / "files" / "Plain.pdf", [["No form here"]])
        cls.app = App(cls.display, cls.home).start()
        cls.panels = Panels(cls.app)
        cls.ui = PanelDriver(cls.app)

    def widget_ids(self):
        return self.app.js(f"return {WIDGETS}.map((el) => el.dataset.widget)")

    def widget(self, index):
        return self.app.driver.find_elements(By.CSS_SELECTOR, ".pdf-form-layer [data-widget]")[index]

    def dark_pixels(self):
        return self.app.js(DARK_PIXELS, NAME_RECT, 612)

    def saved_fields(self, doc, name):
        """Saves the document as name beside the others and gives the form's fields (one entry per widget) as
        qpdf reads them."""
        saved = self.home / "files" / name
        answer = self.app.call("pdf_save_as", {"doc": doc, "path": str(saved)})
        self.assertIn("ok", answer, answer)
        self.app.js(f"{STORE}.applyState(arguments[0])", answer["ok"])
        form = json.loads(subprocess.run(["qpdf", "--json", "--json-key=acroform", str(saved)],
                                         stdout=subprocess.PIPE, check=True, timeout=60).stdout)
        return form["acroform"]["fields"]

    def test_1_text_field_commits_on_blur_shows_and_saves_its_value_and_tab_wraps(self):
        app = self.app
        self.panels.open_document(self.form)
        app.wait_for(f"{WIDGETS}.length === 3", timeout=30)
        app.wait_for("(() => { const c = document.querySelector('.pdf-page[data-page=\"0\"] .pdf-base');"
                     " return c && c.style.opacity === '1'; })()", timeout=30)
        self.assertEqual(self.dark_pixels(), 0)
        revision = app.js(f"return {ACTIVE}.doc.revision")

        # Typing changes nothing until the field loses the focus (Tab moves on to the next widget).
        wait_view_settled(app)
        name = self.widget(0)
        name.click()
        name.send_keys(TYPED)
        self.assertEqual(app.js(f"return {ACTIVE}.doc.revision"), revision)
        first = self.widget_ids()[0]
        name.send_keys(Keys.TAB)
        app.wait_for(f"{ACTIVE}.doc.revision > {revision} && {ACTIVE}.doc.dirty", timeout=30)
        self.assertEqual(app.js(f"return {ACTIVE}.doc.undoLabel"), "fill_form")

        # The page image of the new revision shows the value inside the field.
        wait_until(lambda: self.dark_pixels() > 20, timeout=30, message="the field's value drawn on the page")
        app.js("document.activeElement?.blur()")
        self.panels.shoot("forms-filled-page")

        # Tab from the last widget goes to the first, Shift+Tab back to the last.
        ids = self.widget_ids()
        app.js(f"{WIDGETS}.at(-1).focus()")
        app.driver.switch_to.active_element.send_keys(Keys.TAB)
        app.wait_for(f"{ACTIVE_WIDGET} === {ids[0]!r}", timeout=5)
        app.driver.switch_to.active_element.send_keys(Keys.SHIFT, Keys.TAB)
        app.wait_for(f"{ACTIVE_WIDGET} === {ids[-1]!r}", timeout=5)
        app.js("document.activeElement?.blur()")
        self.assertEqual(ids[0], first)

        # Saved, the file's own field list holds the typed text.
        app.js(f"{STORE}.save({STORE}.active)")
        app.wait_for(f"{ACTIVE}.doc.dirty === false", timeout=30)
        lines = run_driver([{"id": 1, "cmd": "pdf_open", "args": {"path": str(self.form)}},
                            {"id": 2, "cmd": "pdf_forms_list", "args": {"doc": 1}}], self.home)
        fields = next(line for line in lines if line.get("id") == 2)["ok"]
        self.assertEqual({f["name"]: f["value"] for f in fields if f["kind"] == "text"}, {"name": TYPED, "city": ""})

    def test_2_forms_panel_lists_fields_and_flattening_without_a_form_says_nothing_to_flatten(self):
        app = self.app
        self.panels.open_document(self.form)
        self.panels.open_panel("forms")
        app.wait_for("document.querySelectorAll('.forms-field-row').length === 3", timeout=30)
        rows = app.js("return [...document.querySelectorAll('.forms-field-row')]"
                      ".map((row) => [...row.children].map((part) => part.textContent))")
        self.assertEqual(rows, [["Your name", TYPED], ["city", ""], ["agree", EN["common.no"]]])
        self.ui.screenshots_light_and_dark("forms-panel")

        self.panels.open_document(self.plain)
        self.panels.open_panel("forms")
        app.wait_for("document.querySelector('[data-panel=forms] .qve') !== null", timeout=30)
        self.ui.clear_toast()
        app.driver.find_element(By.CSS_SELECTOR, "[data-panel=forms] .forms-flatten-trigger").click()
        app.driver.find_element(
            By.XPATH, f"//*[@role='menuitem'][.//*[text()={EN['forms.flattenFields']!r}]]").click()
        self.panels.wait_toast(EN["forms.nothingToFlatten"])
        self.assertFalse(app.js(f"return {ACTIVE}.doc.dirty"))
        self.ui.screenshot("forms-panel-nothing-to-flatten")


    def test_3_the_same_text_typed_again_after_an_undo_or_a_reset_is_stored(self):
        app = self.app
        self.panels.open_document(self.form)
        self.panels.open_panel("forms")
        app.wait_for(f"{WIDGETS}.length === 3", timeout=30)
        doc = app.js(f"return {ACTIVE}.doc.id")
        city = app.js(f"return {WIDGETS}[1].dataset.widget")
        city_input = "document.querySelector(%s)" % json.dumps(f'[data-widget="{city}"]')

        def stored():
            answer = app.call("pdf_forms_list", {"doc": doc})
            self.assertIn("ok", answer, answer)
            return next(f["value"] for f in answer["ok"] if f["name"] == "city")

        def fill(text):
            """Types the text over the field's own and leaves it with Tab; the text is stored."""
            revision = app.js(f"return {ACTIVE}.doc.revision")
            self.widget(1).click()
            ActionChains(app.driver).key_down(Keys.CONTROL).send_keys("a").key_up(Keys.CONTROL) \
                .send_keys(text, Keys.TAB).perform()
            app.wait_for(f"{ACTIVE}.doc.revision > {revision}", timeout=30)
            self.assertEqual(stored(), text)
            app.wait_for(f"{city_input}.value === {text!r}", timeout=30)

        def undo():
            # The focus is on the check box that Tab reached: Ctrl+Z is the document's undo.
            ActionChains(app.driver).key_down(Keys.CONTROL).send_keys("z").key_up(Keys.CONTROL).perform()

        def reset():
            self.ui.button(EN["forms.reset"]).click()

        for name, text, put_back in (("undo", "U1", undo), ("reset", "T0", reset)):
            with self.subTest(name):
                fill(text)
                revision = app.js(f"return {ACTIVE}.doc.revision")
                put_back()
                app.wait_for(f"{ACTIVE}.doc.revision > {revision}", timeout=30)
                # The field shows the stored value again: empty.
                app.wait_for(f"{city_input}.value === ''", timeout=30)
                self.assertEqual(stored(), "")
                fill(text)

        # The saved file holds the text typed again, as qpdf reads the form.
        fields = self.saved_fields(doc, "Form-retyped.pdf")
        self.assertEqual({f["fullname"]: f["value"] for f in fields}["city"], "u:T0")

    def test_4_a_click_ticks_that_box_alone_of_a_check_box_whose_boxes_carry_different_states(self):
        app = self.app
        status = make_filing_status_pdf(self.home / "files" / "Status.pdf")
        self.panels.open_document(status)
        app.wait_for(f"{WIDGETS}.length === 3", timeout=30)
        doc = app.js(f"return {ACTIVE}.doc.id")
        listed = app.call("pdf_forms_list", {"doc": doc})
        self.assertIn("ok", listed, listed)
        widgets = {w["onState"]: w["id"] for w in listed["ok"][0]["widgets"]}
        self.assertEqual(set(widgets), set(STATUS_BOXES))

        def box(state):
            return "document.querySelector(%s)" % json.dumps(f'[data-widget="{widgets[state]}"]')

        def ticked():
            """The boxes the layer shows checked and the boxes the page image fills."""
            shown = [state for state in STATUS_BOXES if app.js(f"return {box(state)}.getAttribute('aria-checked')") == "true"]
            drawn = [state for state, rect in STATUS_BOXES.items() if app.js(DARK_PIXELS, rect, 612) > 100]
            return shown, drawn

        wait_view_settled(app)
        for state in ("MJ", "HoH"):
            with self.subTest(state):
                revision = app.js(f"return {ACTIVE}.doc.revision")
                app.driver.find_element(By.CSS_SELECTOR, f'[data-widget="{widgets[state]}"]').click()
                app.wait_for(f"{ACTIVE}.doc.revision > {revision}", timeout=30)
                wait_until(lambda: ticked() == ([state], [state]), timeout=30,
                           message=f"only the {state} box checked in the layer and drawn on the page")
        self.panels.shoot("forms-filing-status")

        boxes = [f for f in self.saved_fields(doc, "Status-head.pdf") if f["fullname"] == "status"]
        self.assertEqual([f["value"] for f in boxes], ["/HoH"] * 3)
        self.assertEqual([f["annotation"]["appearancestate"] for f in boxes], ["/Off", "/Off", "/HoH"])


class SignatureDialogTest(DisplayTestCase):
    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.home = fresh_dir("homes", "signatures")
        cls.app = App(cls.display, cls.home).start()
        cls.panels = Panels(cls.app)
        cls.ui = PanelDriver(cls.app)
        cls.store = cls.home / "data" / "app.quorvane.pdf" / "signatures"

    def open_dialog(self, kind="signature"):
        self.app.js("window.signatureDialog.open(arguments[0])", kind)
        self.app.wait_for("document.querySelector('[data-signature-dialog]') !== null")

    def close_dialog(self):
        self.app.driver.switch_to.active_element.send_keys(Keys.ESCAPE)
        self.app.wait_for("window.signatureDialog.closed === true")

    def stored(self):
        return self.app.call("signatures_list")["ok"]

    def dot(self):
        canvas = self.app.driver.find_element(By.CSS_SELECTOR, ".sign-canvas")
        ActionChains(self.app.driver).move_to_element_with_offset(canvas, 20, 10).click().perform()

    def test_1_a_drawn_dot_is_stored_as_a_small_png(self):
        app = self.app
        self.assertEqual(self.stored(), [])
        self.open_dialog()
        save = self.ui.button(EN["sign.save"])
        self.assertFalse(save.is_enabled())
        self.dot()
        self.assertTrue(save.is_enabled())
        self.ui.screenshot("signature-dialog-light")
        save.click()
        app.wait_for("window.signatureDialog.saved !== null", timeout=30)
        saved = self.stored()
        self.assertEqual(len(saved), 1)
        entry = saved[0]
        self.assertEqual(entry["kind"], "signature")
        self.assertTrue(entry["dataUrl"].startswith("data:image/png;base64,"))
        # A dot of the pen's width with a margin of 2 % of the canvas on each side: small, not empty.
        for side in (entry["width"], entry["height"]):
            self.assertGreaterEqual(side, 10)
            self.assertLessEqual(side, 120)
        self.assertEqual(app.js("return window.signatureDialog.saved.map((s) => s.id)"), [entry["id"]])
        self.assertEqual(sorted(p.name for p in self.store.glob("*.png")), [entry["id"] + ".png"])

        self.panels.set_dark(True)
        try:
            self.open_dialog("initials")
            app.driver.find_element(By.CSS_SELECTOR, "[data-method=type]").click()
            app.driver.find_element(By.CSS_SELECTOR, ".sign-type-input").send_keys("AL")
            self.ui.screenshot("signature-dialog-dark")
            self.close_dialog()
        finally:
            self.panels.set_dark(False)

    def test_2_a_file_that_is_not_an_image_or_too_large_is_refused_and_nothing_is_stored(self):
        app = self.app
        before = self.stored()
        not_image = self.home / "files" / "notes.png"
        not_image.parent.mkdir(parents=True, exist_ok=True)
        not_image.write_bytes(b"%PDF-1.4 this is not an image\n")
        too_large = self.home / "files" / "huge.png"
        with too_large.open("wb") as out:
            out.write(b"\x89PNG\r\n\x1a\n")
            out.truncate(30 * 1024 * 1024 + 1)

        self.open_dialog()
        app.driver.find_element(By.CSS_SELECTOR, "[data-method=image]").click()
        for path, message in ((not_image, EN["annotate.badImage"]), (too_large, EN["sign.imageTooLarge"])):
            with self.subTest(file=path.name):
                self.ui.clear_toast()
                # Under WebDriver the page's file picker takes its file from the driver (a local path).
                with app.driver.file_detector_context(UselessFileDetector):
                    app.driver.find_element(By.CSS_SELECTOR, ".sign-image input[type=file]").send_keys(str(path))
                self.panels.wait_toast(message)
                self.assertFalse(self.ui.button(EN["sign.save"]).is_enabled())
                self.assertIsNone(app.js("return document.querySelector('.sign-image-preview')"))
        self.close_dialog()
        self.assertIsNone(app.js("return window.signatureDialog.saved"))
        self.assertEqual(self.stored(), before)


if __name__ == "__main__":
    unittest.main()
