"""The reader in daily use, in the real window: copied text keeps its lines
and a word broken by a hyphen at a line end, a page turned by /Rotate lays
one turned span over each line, search finds that word whole,
a damaged file opens repaired or is reported as damaged, the settings show
what the program is, outline rows carry no list bullets and clamp long
titles, and the zoom menu opens on the zoom shown."""

import re
import time
import unittest

from selenium.webdriver.common.by import By

from harness import App, DisplayTestCase, fresh_dir, make_text_pdf, write_pdf

STORE = "window.documentStore.getState()"
ACTIVE = f"{STORE}.tabs.find((t) => t.key === {STORE}.active)"
SETTLE = "return new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)))"
PAGE_DRAWN = ("(() => {{ const c = document.querySelector('.pdf-page[data-page=\"{page}\"] canvas.pdf-base');"
              " return c !== null && c.style.opacity === '1'; }})()")
# The text a selection of the whole text layer of page 0 gives, as copying it would.
SELECT_PAGE_TEXT = """
const layer = document.querySelector('.pdf-page[data-page="0"] .pdf-text-layer');
const range = document.createRange();
range.selectNodeContents(layer);
const selection = window.getSelection();
selection.removeAllRanges();
selection.addRange(range);
return selection.toString();
"""
CONTROL_CHARACTERS = re.compile(r"[\x00-\x09\x0b-\x1f\x7f-\x9f]")
LONG_TITLE = "A chapter title long enough to need more than two lines in the narrow sidebar of the window"


def make_outline_pdf(path, titles):
    """One Letter page per title; the outline has one entry per page, the first with a child."""
    n = len(titles)
    pages = [4 + i for i in range(n)]
    items = [4 + n + i for i in range(n)]
    child = 4 + 2 * n
    objects = [b"<</Type/Catalog/Pages 2 0 R/Outlines 3 0 R>>",
               b"<</Type/Pages/Kids[" + b" ".join(b"%d 0 R" % p for p in pages) + b"]/Count %d>>" % n,
               b"<</Type/Outlines/First %d 0 R/Last %d 0 R/Count %d>>" % (items[0], items[-1], n)]
    objects += [b"<</Type/Page/Parent 2 0 R/MediaBox[0 0 612 792]>>"] * n
    for i, title in enumerate(titles):
        links = b"/Parent 3 0 R/Title(" + title.encode("latin-1") + b")/Dest[%d 0 R/XYZ 0 792 0]" % pages[i]
        links += (b"/Prev %d 0 R" % items[i - 1]) if i > 0 else b"/First %d 0 R/Last %d 0 R/Count 1" % (child, child)
        if i < n - 1:
            links += b"/Next %d 0 R" % items[i + 1]
        objects.append(b"<<" + links + b">>")
    objects.append(b"<</Parent %d 0 R/Title(" % items[0] + LONG_TITLE.encode() + b" again)/Dest[%d 0 R/Fit]>>" % pages[0])
    return write_pdf(path, objects)


class ReadingDetailsTest(DisplayTestCase):
    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.home = fresh_dir("homes", "reading-details")
        files = cls.home / "files"
        cls.hyphen = make_text_pdf(files / "Hyphen.pdf", [["The words of a long se-", "quence run on", "to a third line"]])
        cls.turned = make_text_pdf(files / "Turned.pdf", [["First turned line", "Second turned line"]], rotate=90)
        whole = make_text_pdf(files / "whole.pdf", [[f"Page {n + 1} of the book"] for n in range(8)]).read_bytes()
        cls.cut = files / "Cut in half.pdf"
        cls.cut.write_bytes(whole[:len(whole) // 2])
        cls.noise = files / "Noise.pdf"
        cls.noise.write_bytes(b"%PDF-1.7\n" + b"\x00\x17noise " * 500)
        cls.outlined = make_outline_pdf(files / "Chapters.pdf", ["Opening", LONG_TITLE, "Closing"])
        cls.app = App(cls.display, cls.home, args=[str(cls.hyphen)]).start()
        cls.app.wait_for(PAGE_DRAWN.format(page=0), timeout=30)

    def open(self, path):
        self.js("window.openPaths([arguments[0]])", str(path))
        self.app.wait_for(f"{ACTIVE}?.doc.path === {repr(str(path))}", timeout=30)
        self.app.wait_for(PAGE_DRAWN.format(page=0), timeout=30)

    def activate(self, path):
        self.js(f"const s = {STORE}; s.activate(s.tabs.find((t) => t.doc.path === arguments[0]).key)", str(path))
        self.app.js(SETTLE)

    def screenshot(self, name):
        """A screenshot once the window has painted what the test just checked."""
        self.app.js(SETTLE)
        time.sleep(0.5)
        self.app.js(SETTLE)
        self.app.screenshot(name)

    def close_dialog(self):
        self.app.driver.find_element(By.CSS_SELECTOR, "[role=dialog] .dialog-footer button").click()
        self.app.wait_for("document.querySelector('[role=dialog]') === null")

    def test_copied_text_keeps_its_lines_and_the_broken_word(self):
        self.activate(self.hyphen)
        self.app.wait_for("document.querySelectorAll('.pdf-page[data-page=\"0\"] .pdf-text-layer span').length >= 3")
        copied = self.js(SELECT_PAGE_TEXT)
        self.screenshot("reading-copied-text")
        self.assertIsNone(CONTROL_CHARACTERS.search(copied), repr(copied))
        lines = [line.strip() for line in copied.splitlines() if line.strip()]
        self.assertEqual(lines, ["The words of a long se-", "quence run on", "to a third line"], repr(copied))
        self.js("window.getSelection().removeAllRanges()")

    def test_a_turned_page_has_one_turned_span_over_each_line(self):
        self.open(self.turned)
        self.app.wait_for("document.querySelectorAll('.pdf-page[data-page=\"0\"] .pdf-text-layer span').length >= 2")
        spans = self.js("""
            const page = document.querySelector('.pdf-page[data-page="0"] canvas.pdf-base').getBoundingClientRect();
            return [...document.querySelectorAll('.pdf-page[data-page="0"] .pdf-text-layer span')].map((span) => {
              const r = span.getBoundingClientRect();
              return {text: span.textContent, left: r.left, w: r.width, h: r.height,
                      inside: r.left >= page.left - 1 && r.right <= page.right + 1 && r.top >= page.top - 1 &&
                              r.bottom <= page.bottom + 1};
            });""")
        copied = self.js(SELECT_PAGE_TEXT)
        self.screenshot("reading-turned-page-text")
        self.js("window.getSelection().removeAllRanges()")
        self.assertEqual([span["text"] for span in spans], ["First turned line", "Second turned line"], spans)
        for span in spans:
            # Each line runs down the page: its span is turned to match.
            self.assertGreater(span["h"], 4 * span["w"], span)
            self.assertTrue(span["inside"], span)
        # Turned a quarter clockwise, the first line is the rightmost.
        self.assertGreater(spans[0]["left"], spans[1]["left"], spans)
        self.assertEqual([line.strip() for line in copied.splitlines() if line.strip()],
                         ["First turned line", "Second turned line"], repr(copied))

    def test_search_finds_a_word_broken_at_a_line_end(self):
        self.activate(self.hyphen)
        self.js(f"{STORE}.openPanel('search')")
        field = self.app.driver.find_element(By.CSS_SELECTOR, ".search-panel input[aria-label=Search]")
        field.clear()
        field.send_keys("sequence")
        self.app.wait_for("document.querySelector('.search-hit') !== null", timeout=30)
        self.assertEqual(self.js("return document.querySelector('.search-hit mark').textContent"), "se-quence")
        self.assertNotIn("\x02", self.js("return document.querySelector('.search-hit').textContent"))
        # The hit is marked on both lines.
        self.app.wait_for("document.querySelectorAll('.pdf-page[data-page=\"0\"] .pdf-hit').length === 2")
        self.screenshot("reading-search-broken-word")
        field.clear()
        self.js(f"{STORE}.togglePanel('search')")

    def test_a_file_cut_in_half_opens_repaired_and_noise_is_reported_as_damaged(self):
        self.open(self.cut)
        tab = self.js(f"return {ACTIVE}.doc")
        self.assertEqual(tab["name"], "Cut in half.pdf")
        self.assertGreaterEqual(tab["pageCount"], 1)
        self.assertLess(tab["pageCount"], 8)
        self.assertFalse(tab["dirty"])
        self.screenshot("reading-cut-file-repaired")

        self.js("window.openPaths([arguments[0]])", str(self.noise))
        self.app.wait_for("document.querySelector('.toast') !== null", timeout=30)
        message = self.js("return document.querySelector('.toast').textContent")
        self.app.js(SETTLE)
        self.app.screenshot("reading-damaged-file")  # at once: the message goes after four seconds
        self.assertEqual(message, "Noise.pdf is damaged and could not be repaired")
        self.assertNotIn("not a PDF", message)

    def test_settings_show_version_engine_data_folder_and_licences(self):
        self.activate(self.hyphen)
        self.app.driver.find_element(By.CSS_SELECTOR, ".toolbar [aria-label=More]").click()
        self.app.driver.find_element(By.XPATH, "//*[@role='menuitem'][.//*[text()='Settings']]").click()
        self.app.wait_for("document.querySelector('[data-about=\"version\"]')?.textContent !== ''")
        about = self.js("""return Object.fromEntries([...document.querySelectorAll('[data-about]')]
                            .map((e) => [e.dataset.about, e.textContent]))""")
        self.assertEqual(about["version"], "0.1.1")
        self.assertTrue(about["engine"].startswith("PDFium"), about["engine"])
        self.assertNotIn("chromium/", about["engine"])
        self.assertEqual(about["dataFolder"], self.app.call("app_info")["ok"]["dataDir"])
        self.assertTrue(about["dataFolder"].startswith(str(self.home / "data")), about["dataFolder"])
        self.app.driver.find_element(By.CSS_SELECTOR, "[role=dialog] .disclosure").click()
        self.app.wait_for("document.querySelector('.settings-licenses-text')?.textContent.length > 100")
        licences = self.js("return document.querySelector('.settings-licenses-text').textContent")
        self.assertTrue(licences.startswith("Quorvane PDF uses PDFium under the BSD-3-Clause and Apache-2.0"))
        self.screenshot("reading-settings")
        self.close_dialog()

    def test_outline_rows_have_no_bullets_and_long_titles_are_clamped(self):
        self.open(self.outlined)
        if self.js(f"return {STORE}.sidebar") != "outline":
            self.js(f"{STORE}.toggleSidebar('outline')")
        self.app.wait_for("document.querySelector('.outline-tree') !== null")
        self.app.driver.find_element(By.CSS_SELECTOR, ".outline-tree .outline-chevron").click()  # open the first entry
        self.app.wait_for("document.querySelectorAll('.outline-tree li').length === 4")
        styles = self.js("return [...document.querySelectorAll('.outline-tree li')].map((li) => getComputedStyle(li).listStyleType)")
        self.assertEqual(set(styles), {"none"})
        clamped = self.js("""return [...document.querySelectorAll('.outline-text')]
            .filter((e) => e.textContent.startsWith('A chapter title'))
            .map((e) => ({cut: e.scrollHeight > e.clientHeight + 1, within: e.scrollWidth <= e.clientWidth + 1}))""")
        self.assertEqual(len(clamped), 2)
        for entry in clamped:
            self.assertTrue(entry["cut"], entry)  # longer than two lines: the rest is cut off with an ellipsis
            self.assertTrue(entry["within"], entry)  # and never runs out of the sidebar sideways
        self.screenshot("reading-outline")

    def test_zoom_menu_opens_on_the_zoom_shown(self):
        self.activate(self.hyphen)
        cases = [({"zoom": 1, "fit": None}, "100 %"), ({"fit": "width"}, "Fit width"), ({"zoom": 2, "fit": None}, "200 %")]
        for view, entry in cases:
            with self.subTest(entry=entry):
                self.js(f"{STORE}.setView({STORE}.active, arguments[0])", view)
                self.app.js(SETTLE)
                self.app.driver.find_element(By.CSS_SELECTOR, ".toolbar-zoom-trigger").click()
                self.app.wait_for("document.querySelector('[role=menu]') !== null")
                focused = self.js("""const e = document.activeElement;
                    return [e.getAttribute('role'), e.getAttribute('aria-checked'), e.textContent]""")
                checked = self.js("return [...document.querySelectorAll('[role=menu] [aria-checked=true]')].map((e) => e.textContent)")
                self.assertEqual(checked, [entry])
                self.assertEqual(focused, ["menuitemradio", "true", entry])
                if entry == "200 %":
                    self.screenshot("reading-zoom-menu")
                self.app.driver.switch_to.active_element.send_keys("\ue00c")  # Escape
                self.app.wait_for("document.querySelector('[role=menu]') === null")


if __name__ == "__main__":
    unittest.main()
