"""The stamp panel on the real window: page numbers "Page {n} of {total}"
chosen and added from the keyboard show on page 2 of the window and in the
saved file's text; "Remove" shows while the document holds them, removes
them, and returns with undo. A header with "{date}", a text watermark and a
background colour are each added once, as one undo step each. Screenshots of
the panel for every kind, light and dark."""

import datetime
import subprocess
import unittest

from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys

from harness import App, DisplayTestCase, fresh_dir, make_text_pdf, wait_until
from tool_panels import ACTIVE, STORE, PanelDriver, Panels

PANEL = "[data-panel=stamp]"
KINDS = {"header": "Header and footer", "pageNumber": "Page numbers", "bates": "Bates numbering",
         "watermark": "Watermark", "background": "Background color"}
# Dark pixels in the bottom tenth of a page's drawn image, where the page
# numbers go (the fixture's own text sits at the top); -1 until the image shows
# the document's present revision.
INK_AT_BOTTOM = """
const tab = %s;
const canvas = document.querySelector(`.pdf-page[data-page="${arguments[0]}"] canvas.pdf-base`);
if (!canvas || canvas.width === 0 || canvas.style.opacity !== '1') return -1;
if (window.viewerProbe.drawn[`${tab.doc.id}:${arguments[0]}`]?.revision !== tab.doc.revision) return -1;
const band = Math.floor(canvas.height / 10);
const data = canvas.getContext('2d').getImageData(0, canvas.height - band, canvas.width, band).data;
let dark = 0;
for (let at = 0; at < data.length; at += 4) if (data[at] + data[at + 1] + data[at + 2] < 300) dark++;
return dark;
""" % ACTIVE


def page_text(path, page):
    return subprocess.run(["pdftotext", "-f", str(page), "-l", str(page), "-layout", str(path), "-"],
                          stdout=subprocess.PIPE, check=True, timeout=60).stdout.decode()


def corner_colour(path, page):
    """The colour of a pixel near the top-left corner of a page, as pdftoppm draws it."""
    data = subprocess.run(["pdftoppm", "-f", str(page), "-l", str(page), "-r", "18", str(path)],
                          stdout=subprocess.PIPE, check=True, timeout=60).stdout
    fields, at = [], 0
    while len(fields) < 4:  # P6, width, height, maximum
        while data[at:at + 1].isspace():
            at += 1
        start = at
        while not data[at:at + 1].isspace():
            at += 1
        fields.append(data[start:at])
    width = int(fields[1])
    pixel = at + 1 + (2 * width + 2) * 3
    return "#%02x%02x%02x" % tuple(data[pixel:pixel + 3])


class StampPanelTest(DisplayTestCase):
    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.home = fresh_dir("homes", "stamp-panel")
        cls.files = cls.home / "files"
        cls.memo = make_text_pdf(cls.files / "Memo.pdf", [["First page"], ["Second page"], ["Third page"]])
        cls.plan = make_text_pdf(cls.files / "Plan.pdf", [["Site plan"], ["Budget"]])
        cls.app = App(cls.display, cls.home).start()
        cls.ui = PanelDriver(cls.app)
        cls.panels = Panels(cls.app)


    # --- helpers -------------------------------------------------------------
    def open(self, path):
        self.panels.open_document(path)
        self.ui.open_panel("Header and watermark", PANEL)

    def revision(self):
        return self.app.js(f"return {ACTIVE}.doc.revision")

    def listed(self):
        doc = self.app.js(f"return {ACTIVE}.doc.id")
        return self.app.call("pdf_stamp_list", {"doc": doc})["ok"]

    def remove_shown(self):
        return self.app.js(f"return [...document.querySelectorAll('{PANEL} .btn-danger')]"
                           ".some((b) => b.textContent === 'Remove')")

    def ink_at_bottom(self, page):
        return self.app.js(INK_AT_BOTTOM, page)

    def choose_kind(self, kind):
        self.panels.choose("stamp", 0, KINDS[kind])
        self.app.wait_for(f"document.querySelector('{PANEL}').dataset.stampKind === '{kind}'")

    def add_once(self, undo_label):
        """Presses Add and waits for the one change it makes."""
        before = self.revision()
        self.ui.button("Add").click()
        self.app.wait_for(f"{ACTIVE}.doc.revision > {before} && !document.querySelector('{PANEL} .btn-primary .spinner')",
                          timeout=30)
        self.assertEqual(self.revision(), before + 1)
        self.assertEqual(self.app.js(f"return {ACTIVE}.doc.undoLabel"), undo_label)

    def keys(self, *keys):
        chain = ActionChains(self.app.driver)
        for key in keys[:-1]:
            chain.key_down(key)
        chain.send_keys(keys[-1])
        for key in reversed(keys[:-1]):
            chain.key_up(key)
        chain.perform()

    def save(self):
        self.app.js(f"{STORE}.save({STORE}.active)")
        self.app.wait_for(f"{ACTIVE}.doc.dirty === false", timeout=30)

    # --- tests ---------------------------------------------------------------
    def test_page_numbers_show_on_page_two_remove_and_return_with_undo(self):
        app, ui = self.app, self.ui
        self.open(self.memo)
        self.assertFalse(self.remove_shown())

        # The format and the Add button from the keyboard: the menu opens on
        # the checked format, two steps down is "Page 1 of 9".
        app.driver.find_element(By.CSS_SELECTOR, f"{PANEL} button[aria-label='Format']").send_keys(Keys.ENTER)
        app.wait_for("document.activeElement?.getAttribute('role') === 'menuitemradio'")
        app.driver.switch_to.active_element.send_keys(Keys.ARROW_DOWN)
        app.driver.switch_to.active_element.send_keys(Keys.ARROW_DOWN)
        app.driver.switch_to.active_element.send_keys(Keys.ENTER)
        app.wait_for(f"document.querySelector(\"{PANEL} button[aria-label='Format']\").textContent === 'Page 1 of 9'")
        before = self.revision()
        app.js(f"document.querySelector('{PANEL} .btn-primary').focus()")
        app.driver.switch_to.active_element.send_keys(Keys.ENTER)
        app.wait_for(f"{ACTIVE}.doc.revision === {before + 1}", timeout=30)
        self.assertEqual(app.js(f"return {ACTIVE}.doc.undoLabel"), "add_page_numbers")
        wait_until(self.remove_shown, timeout=20, message="the Remove button")
        self.assertEqual(self.listed(), ["pageNumber"])

        # Page 2 in the window shows its number at the bottom (scrolled so
        # that the lower half of the page is in view for the screenshot).
        app.js(f"{STORE}.goToPage({STORE}.active, 1, 420)")
        wait_until(lambda: self.ink_at_bottom(1) > 0, timeout=30, message="page numbers drawn on page 2")
        ui.screenshot("stamp-page-numbers-page-2")
        self.save()
        self.assertIn("Page 2 of 3", page_text(self.memo, 2))
        self.assertIn("Page 3 of 3", page_text(self.memo, 3))

        # Remove, then undo from the keyboard brings them and the button back.
        ui.button("Remove").click()
        app.wait_for(f"{ACTIVE}.doc.undoLabel === 'remove_stamps'", timeout=30)
        wait_until(lambda: not self.remove_shown(), timeout=20, message="the Remove button to go")
        self.assertEqual(self.listed(), [])
        wait_until(lambda: self.ink_at_bottom(1) == 0, timeout=30, message="page 2 drawn without its number")
        app.js("document.querySelector('.viewer').focus()")
        self.keys(Keys.CONTROL, "z")
        app.wait_for(f"{ACTIVE}.doc.undoLabel === 'add_page_numbers'", timeout=30)
        wait_until(self.remove_shown, timeout=20, message="the Remove button back after undo")
        self.assertEqual(self.listed(), ["pageNumber"])
        wait_until(lambda: self.ink_at_bottom(1) > 0, timeout=30, message="page numbers drawn again on page 2")
        self.save()
        self.assertIn("Page 2 of 3", page_text(self.memo, 2))

    def test_header_watermark_and_background_each_added_once(self):
        app, ui = self.app, self.ui
        self.open(self.plan)
        today = datetime.date.today().isoformat()

        self.choose_kind("header")
        self.assertFalse(ui.button("Add").is_enabled())
        ui.type("Top left", "Minutes {date}")
        ui.type("Bottom right", "Internal")
        self.add_once("add_header_footer")

        self.choose_kind("watermark")
        ui.type("Text", "CONFIDENTIAL")
        ui.type("Rotation", "0")  # level, so that the file's text reads as one word
        app.driver.switch_to.active_element.send_keys(Keys.ENTER)
        self.add_once("add_watermark")

        self.choose_kind("background")
        self.add_once("add_background")

        self.assertEqual(self.listed(), ["header", "watermark", "background"])
        wait_until(self.remove_shown, timeout=20, message="the Remove button for backgrounds")
        self.save()
        for page in (1, 2):
            text = page_text(self.plan, page)
            self.assertIn(f"Minutes {today}", text)
            self.assertIn("Internal", text)
            self.assertIn("CONFIDENTIAL", text)
            self.assertEqual(corner_colour(self.plan, page), "#fff8e1")
        ui.screenshot("stamp-header-watermark-background")

    def test_zz_panel_of_every_kind_in_light_and_dark(self):
        """Runs last: the panel of each kind, in the light theme and then the dark one."""
        self.open(self.memo)
        for theme, index in (("light", 1), ("dark", 2)):
            self.ui.theme(index)
            for kind in KINDS:
                self.choose_kind(kind)
                if kind == "watermark":
                    self.ui.type("Text", "DRAFT")
                self.ui.screenshot(f"stamp-panel-{kind}-{theme}")
        self.ui.theme(0)


if __name__ == "__main__":
    unittest.main()
