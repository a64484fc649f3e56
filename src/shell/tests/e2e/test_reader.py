"""Reading documents in the real interface: a file from the command line in a
tab at fit width, scrolling and the last page read, zoom about a fixed point,
tiles at high zoom, stale renders cancelled, thumbnails, outline, bookmarks,
search, the password prompt, the unsaved-changes prompt, properties, printing
and dropped files."""

import json
import random
import subprocess
import time
import unittest
from pathlib import Path

from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys

from harness import BUILD_DIR, App, DisplayTestCase, fresh_dir, make_text_pdf, wait_until, write_pdf

SETTLE = "return new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)))"
STORE = "window.documentStore.getState()"
ACTIVE = f"{STORE}.tabs.find((t) => t.key === {STORE}.active)"
PAGE_DRAWN = ("(() => {{ const c = document.querySelector('.pdf-page[data-page=\"{page}\"] canvas.pdf-base');"
              " return c !== null && c.style.opacity === '1'; }})()")
# The page and the fractions of it under a viewport point (x, y).
POINT_ON_PAGE = """
const [x, y] = arguments;
const viewer = document.querySelector('.viewer');
const r = viewer.getBoundingClientRect();
const hit = document.elementsFromPoint(r.left + x, r.top + y).map((e) => e.closest('.pdf-page')).find(Boolean);
if (!hit) return null;
const b = hit.getBoundingClientRect();
return [Number(hit.dataset.page), (r.left + x - b.left) / b.width, (r.top + y - b.top) / b.height];
"""


def page_lines(count, word_pages=()):
    return [[f"Page {n + 1} of the report"] + (["a needle in the hay"] if n in word_pages else [])
            for n in range(count)]


def make_busy_pdf(path, pages, squares=60000):
    """A PDF of Letter pages that all draw one shared content stream of many
    small grey squares: each takes about a fifth of a second to render at
    200 %, so a page scrolled past leaves before its image is back, however
    fast the machine renders plain text."""
    chooser = random.Random(7)
    text = "\n".join("%.2f g %.1f %.1f %.1f %.1f re f" % (chooser.random(), chooser.uniform(36, 560),
                                                        chooser.uniform(36, 740), chooser.uniform(2, 14),
                                                        chooser.uniform(2, 14)) for _ in range(squares)).encode()
    objects = [b"<</Type/Catalog/Pages 2 0 R>>", None, b"<</Length %d>>stream\n" % len(text) + text + b"\nendstream"]
    kids = []
    for _ in range(pages):
        objects.append(b"<</Type/Page/Parent 2 0 R/MediaBox[0 0 612 792]/Contents 3 0 R>>")
        kids.append(len(objects))
    objects[1] = b"<</Type/Pages/Kids[" + b" ".join(b"%d 0 R" % k for k in kids) + b"]/Count %d>>" % len(kids)
    return write_pdf(path, objects)


def make_outlined_pdf(path, titles):
    """A PDF of len(titles) Letter pages whose outline has one entry per page."""
    n = len(titles)
    objects = {1: b"<</Type/Catalog/Pages 2 0 R/Outlines 3 0 R>>"}
    pages = [10 + i for i in range(n)]
    items = [10 + n + i for i in range(n)]
    objects[2] = b"<</Type/Pages/Kids[" + b" ".join(b"%d 0 R" % p for p in pages) + b"]/Count %d>>" % n
    objects[3] = b"<</Type/Outlines/First %d 0 R/Last %d 0 R/Count %d>>" % (items[0], items[-1], n)
    for i, title in enumerate(titles):
        objects[pages[i]] = b"<</Type/Page/Parent 2 0 R/MediaBox[0 0 612 792]>>"
        links = b"/Parent 3 0 R/Title(" + title.encode("latin-1") + b")/Dest[%d 0 R/XYZ 0 792 0]" % pages[i]
        if i > 0:
            links += b"/Prev %d 0 R" % items[i - 1]
        if i < n - 1:
            links += b"/Next %d 0 R" % items[i + 1]
        objects[items[i]] = b"<<" + links + b">>"
    out = bytearray(b"%PDF-1.4\n")
    offsets = {}
    for number in sorted(objects):
        offsets[number] = len(out)
        out += b"%d 0 obj\n" % number + objects[number] + b"\nendobj\n"
    size = max(objects) + 1
    xref = len(out)
    out += b"xref\n0 %d\n0000000000 65535 f \n" % size
    for number in range(1, size):
        out += b"%010d 00000 n \n" % offsets[number] if number in offsets else b"0000000000 65535 f \n"
    out += b"trailer\n<</Size %d/Root 1 0 R>>\nstartxref\n%d\n%%%%EOF\n" % (size, xref)
    path.parent.mkdir(parents=True, exist_ok=True)
    path.write_bytes(bytes(out))
    return path


class ReaderTest(DisplayTestCase):
    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.home = fresh_dir("homes", "reader")
        files = cls.home / "files"
        cls.report = make_text_pdf(files / "Annual report.pdf", page_lines(10, word_pages=(2, 8)))
        cls.long = make_text_pdf(files / "Long.pdf", page_lines(200))
        cls.busy = make_busy_pdf(files / "Busy.pdf", 100)
        cls.outlined = make_outlined_pdf(files / "Chapters.pdf", ["Opening", "Middle", "Closing"])
        cls.three = make_text_pdf(files / "Three.pdf", page_lines(3))
        plain = make_text_pdf(files / "plain.pdf", page_lines(2))
        cls.locked = files / "Locked.pdf"
        subprocess.run(["qpdf", "--encrypt", "open sesame", "owner", "256", "--", str(plain), str(cls.locked)],
                       check=True)
        cls.printed = cls.home / "printed.pdf"
        cls.app = App(cls.display, cls.home, args=[str(cls.report), f"--print-to-file={cls.printed}"]).start()
        cls.app.wait_for(PAGE_DRAWN.format(page=0), timeout=30)


    # --- helpers -------------------------------------------------------------
    def keys(self, *keys):
        chain = ActionChains(self.app.driver)
        modifiers = [k for k in keys[:-1]]
        for key in modifiers:
            chain.key_down(key)
        chain.send_keys(keys[-1])
        for key in reversed(modifiers):
            chain.key_up(key)
        chain.perform()

    def focus_viewer(self):
        self.js("document.querySelector('.viewer').focus()")

    def open(self, path, page=0):
        self.js_async_open(path)
        self.app.wait_for(f"{ACTIVE}?.doc.path === {repr(str(path))}", timeout=30)
        self.js(f"{STORE}.goToPage({STORE}.active, arguments[0])", page)  # an open tab keeps its place
        self.app.wait_for(PAGE_DRAWN.format(page=page), timeout=30)

    def js_async_open(self, path):
        self.js("window.openPaths([arguments[0]])", str(path))

    def activate(self, path):
        self.js(f"const s = {STORE}; s.activate(s.tabs.find((t) => t.doc.path === arguments[0]).key)", str(path))
        self.app.js(SETTLE)

    def set_view(self, view):
        self.js(f"{STORE}.setView({STORE}.active, arguments[0])", view)
        self.app.js(SETTLE)

    def scroll_to_page(self, page):
        """Scrolls the viewer so that the page's top stands just below the viewport's."""
        self.js(f"{STORE}.goToPage({STORE}.active, arguments[0])", page)
        self.app.wait_for(f"document.querySelector('.pdf-page[data-page=\"{page}\"]') !== null")
        self.app.js(SETTLE)

    def scroll_to(self, top):
        self.js("document.querySelector('.viewer').scrollTop = arguments[0]", top)
        self.app.js(SETTLE)

    # --- tests ---------------------------------------------------------------
    def test_a_start_file_opens_in_a_tab_at_fit_width_with_page_one_drawn(self):
        app = self.app
        self.assertEqual(self.js("return document.querySelector('.tab[aria-selected=true] .tab-name').textContent"),
                         "Annual report.pdf")
        self.assertEqual(self.js("return document.title"), "Annual report.pdf · Quorvane PDF")
        self.assertEqual(app.shell("plugin:window|title"), {"ok": "Annual report.pdf · Quorvane PDF"})
        width, zoom = self.js("const v = document.querySelector('.viewer');"
                              f" return [v.clientWidth, {ACTIVE}.view.zoom]")
        self.assertAlmostEqual(zoom, (width - 41) / (612 * 96 / 72), places=3)
        self.assertEqual(self.js(f"return {ACTIVE}.view.fit"), "width")
        dark, size = self.js("""
            const c = document.querySelector('.pdf-page[data-page="0"] canvas.pdf-base');
            const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
            let dark = 0;
            for (let i = 0; i < d.length; i += 4) if (d[i] < 128 && d[i + 3] > 0) dark++;
            return [dark, [c.width, c.height]];
        """)
        self.assertGreater(dark, 50)  # the text of the page, not a blank canvas
        self.assertAlmostEqual(size[0], round(612 * zoom * 96 / 72), delta=2)
        app.screenshot("reader-page-one")

    def test_b_scrolling_sets_the_current_page_and_records_the_last_page(self):
        self.activate(self.report)
        self.scroll_to(0)
        self.app.wait_for(f"{ACTIVE}.view.page === 0")
        # Scrolled by hand: the page box follows the page at the top.
        height = self.js("return document.querySelector('.pdf-page[data-page=\"0\"]').offsetHeight + 12")
        self.scroll_to(20 + 7 * height - 10)
        self.app.wait_for(f"{ACTIVE}.view.page === 7")
        self.assertEqual(self.js("return document.querySelector('.page-box input').value"), "8")
        wait_until(lambda: next(f for f in self.app.call("library_recent")["ok"]
                                if f["path"] == str(self.report))["lastPage"] == 7,
                   message="the last page written to the library")

    def test_c_zoom_keeps_the_point_under_the_pointer_and_tiles_at_400(self):
        self.activate(self.report)
        self.set_view({"zoom": 1, "fit": None})
        self.scroll_to(3000)
        self.focus_viewer()
        w, h = self.js("const v = document.querySelector('.viewer'); return [v.clientWidth, v.clientHeight]")
        before = self.js(POINT_ON_PAGE, w / 2, h / 2)
        self.keys(Keys.CONTROL, "=")
        self.app.wait_for(f"{ACTIVE}.view.zoom === 1.1")
        self.app.js(SETTLE)
        after = self.js(POINT_ON_PAGE, w / 2, h / 2)
        # Scrolled fully left, the horizontal reference is the left edge: only the height holds at the centre.
        self.assertEqual(after[0], before[0])
        self.assertAlmostEqual(after[2], before[2], delta=0.02)

        # Control with the wheel, at a point away from the centre.
        px, py = w * 0.25, h * 0.3
        before = self.js(POINT_ON_PAGE, px, py)
        self.js("""
            const v = document.querySelector('.viewer'); const r = v.getBoundingClientRect();
            v.dispatchEvent(new WheelEvent('wheel', {deltaY: -120, ctrlKey: true, bubbles: true, cancelable: true,
                                                     clientX: r.left + arguments[0], clientY: r.top + arguments[1]}));
        """, px, py)
        self.app.wait_for(f"{ACTIVE}.view.zoom > 1.3")
        self.app.js(SETTLE)
        after = self.js(POINT_ON_PAGE, px, py)
        # The pages are still narrower than the viewport, so they stay centred: the height holds.
        self.assertEqual(after[0], before[0])
        self.assertAlmostEqual(after[2], before[2], delta=0.02)

        self.set_view({"zoom": 4, "fit": None})
        self.app.wait_for("document.querySelectorAll('.pdf-tile').length > 0", timeout=30)
        tiles = self.js("return Array.from(document.querySelectorAll('.pdf-tile'), (t) => t.dataset.tile)")
        # Only the tiles on screen: a 400 % Letter page has 4 × 5 of them at scale 5.333.
        self.assertLess(len(tiles), 12)
        time.sleep(0.3)
        self.app.screenshot("reader-zoom-400-tiles")
        self.set_view({"fit": "width"})

    def test_d_a_fast_scroll_cancels_stale_renders(self):
        # Pages slow to draw: plain text renders within a frame on a quiet machine, and a
        # render that is back before its page leaves is never stale.
        self.open(self.busy)
        self.set_view({"zoom": 2, "fit": None})
        self.app.wait_for(PAGE_DRAWN.format(page=0), timeout=30)
        time.sleep(0.5)  # past the zoom's anchor, which holds the view while the new layout settles
        cancelled = self.js("return window.viewerProbe.cancelled")
        # Started, not awaited: on a busy machine thirty frames may take longer than a script may run.
        self.js("""
            const v = document.querySelector('.viewer');
            let step = 0;
            const next = () => {
              // Several pages a frame: each leaves before its image can come back.
              v.scrollTop += v.clientHeight * 8;
              if (++step < 20) requestAnimationFrame(next); else window.fastScrollDone = true;
            };
            window.fastScrollDone = false;
            requestAnimationFrame(next);
        """)
        self.app.wait_for("window.fastScrollDone === true", timeout=60)
        wait_until(lambda: self.js("return window.viewerProbe.cancelled") > cancelled + 3, timeout=30,
                   message=f"cancelled page requests (probe {self.js('return window.viewerProbe')}, before {cancelled})")
        self.set_view({"fit": "width"})

    def test_e_thumbnails_mount_lazily_outline_navigates_bookmarks_list(self):
        self.open(self.long)
        self.app.wait_for("document.querySelectorAll('.thumb canvas').length > 0")
        mounted = self.js("return document.querySelectorAll('.thumb').length")
        self.assertGreater(mounted, 2)
        self.assertLess(mounted, 20)
        self.js(f"{STORE}.goToPage({STORE}.active, 150)")
        self.app.wait_for("document.querySelector('.thumb[data-thumb=\"150\"][aria-selected=true]') !== null")
        self.app.wait_for("document.querySelector('.thumb[data-thumb=\"0\"]') === null")

        self.open(self.outlined)
        self.app.driver.find_element(By.CSS_SELECTOR, "[data-sidebar-tab=outline]").click()
        self.app.wait_for("document.querySelectorAll('.outline-title').length === 3")
        self.app.driver.find_elements(By.CSS_SELECTOR, ".outline-title")[2].click()
        self.app.wait_for(f"{ACTIVE}.view.page === 2")
        self.app.screenshot("reader-outline")

        self.focus_viewer()
        self.keys(Keys.CONTROL, "d")
        self.app.wait_for(f"{ACTIVE}.bookmarks.includes(2)")
        self.app.driver.find_element(By.CSS_SELECTOR, "[data-sidebar-tab=bookmarks]").click()
        self.assertEqual(self.js("return document.querySelector('.bookmark-go').textContent"), "Page 3")
        self.assertEqual(self.app.call("bookmarks_get", {"path": str(self.outlined)}), {"ok": [2]})
        self.app.driver.find_element(By.CSS_SELECTOR, "[data-sidebar-tab=thumbnails]").click()

    def test_f_search_draws_hits_and_steps_across_pages(self):
        self.activate(self.report)
        self.set_view({"fit": "width"})
        self.js(f"{STORE}.goToPage({STORE}.active, 0)")
        self.keys(Keys.CONTROL, "f")
        self.app.wait_for("document.activeElement?.closest('.search-panel') !== null")
        self.app.driver.switch_to.active_element.send_keys("needle")
        self.app.wait_for("document.querySelector('[data-search-count]').textContent === '1 / 2'")
        self.app.wait_for("document.querySelectorAll('.pdf-hit').length > 0")
        self.assertEqual(self.js(f"return {ACTIVE}.view.page"), 2)
        total = self.app.js_async(f"""
            const done = arguments[arguments.length - 1];
            const q = window.quorvane;
            const channel = q.eventChannel((e) => {{ if (e.type === 'done') done(e.totalHits); }});
            q.invoke('pdf_search_start', {{doc: {ACTIVE}.doc.id, query: 'needle', options: {{}}, fromPage: 0,
                                         onEvent: channel}});
        """)
        self.assertEqual(total, 2)
        self.app.driver.switch_to.active_element.send_keys(Keys.ENTER)
        self.app.wait_for("document.querySelector('[data-search-count]').textContent === '2 / 2'")
        self.app.wait_for(f"{ACTIVE}.view.page === 8")
        self.app.wait_for("document.querySelector('.pdf-page[data-page=\"8\"] .pdf-hit[data-current=true]') !== null")
        self.app.screenshot("reader-search")
        self.keys(Keys.SHIFT, Keys.F3)
        self.app.wait_for("document.querySelector('[data-search-count]').textContent === '1 / 2'")
        self.app.wait_for(f"{ACTIVE}.view.page === 2")
        self.js(f"{STORE}.togglePanel('search')")

    def test_g_password_prompt_marks_a_wrong_password_and_opens_with_the_right_one(self):
        self.js_async_open(self.locked)
        self.app.wait_for("document.querySelector('[role=dialog] input[type=password]') !== null")
        field = self.app.driver.switch_to.active_element
        field.send_keys("wrong", Keys.ENTER)
        self.app.wait_for("document.querySelector('[role=dialog] [role=alert]') !== null")
        self.assertEqual(self.js("return document.querySelector('[role=dialog] input').getAttribute('aria-invalid')"),
                         "true")
        self.app.screenshot("reader-password-incorrect")
        self.app.driver.switch_to.active_element.send_keys("open sesame", Keys.ENTER)
        self.app.wait_for(f"{ACTIVE}?.doc.name === 'Locked.pdf'", timeout=30)
        self.assertEqual(self.js("return document.querySelector('[role=dialog]')"), None)

    def test_h_closing_a_changed_tab_asks_once_even_when_asked_twice(self):
        self.open(self.three)
        self.app.js_async(f"""
            const done = arguments[arguments.length - 1];
            const s = {STORE}; const tab = {ACTIVE};
            window.quorvane.invoke('pdf_pages_rotate', {{doc: tab.doc.id, pages: [0], degrees: 90}})
              .then((state) => {{ s.applyState(state); done(true); }}, done);
        """)
        self.app.wait_for("document.title === '* Three.pdf · Quorvane PDF'")
        self.focus_viewer()
        self.keys(Keys.CONTROL, "w")
        self.app.wait_for("document.querySelectorAll('[role=dialog]').length === 1")
        self.keys(Keys.CONTROL, "w")
        self.app.js(SETTLE)
        self.assertEqual(self.js("return document.querySelectorAll('[role=dialog]').length"), 1)
        self.app.screenshot("reader-unsaved")
        self.app.driver.find_element(By.XPATH, "//button[text()=\"Don't save\"]").click()
        self.app.wait_for(f"!{STORE}.tabs.some((t) => t.doc.name === 'Three.pdf')")
        self.app.js(SETTLE)
        self.assertEqual(self.js("return document.querySelectorAll('[role=dialog]').length"), 0)

    def test_i_properties_show_the_letter_page_size(self):
        self.activate(self.report)
        self.app.driver.find_element(By.CSS_SELECTOR, ".toolbar [aria-label=More]").click()
        self.app.driver.find_element(By.XPATH, "//*[@role='menuitem'][.//*[text()='Document properties']]").click()
        self.app.wait_for("document.querySelector('[data-prop=\"properties.pageSize\"]') !== null")
        self.assertEqual(self.js("return document.querySelector('[data-prop=\"properties.pageSize\"] dd').textContent"),
                         "215.9 × 279.4 mm (Letter)")
        self.app.screenshot("reader-properties")
        self.app.driver.switch_to.active_element.send_keys(Keys.ESCAPE)
        self.app.wait_for("document.querySelector('[role=dialog]') === null")

    def test_j_printing_a_three_page_document_gives_three_pages(self):
        self.open(self.three)
        self.focus_viewer()
        self.keys(Keys.CONTROL, "p")
        wait_until(lambda: self.printed.exists() and self.printed.stat().st_size > 0, timeout=60,
                   message="the printed file")
        time.sleep(0.5)
        pages = subprocess.run(["qpdf", "--show-npages", str(self.printed)], capture_output=True, text=True)
        self.assertEqual(pages.stdout.strip(), "3")

    def test_k_dropped_pdfs_open_in_tabs_in_drop_order(self):
        names = ["Drop one.pdf", "Drop two.PDF"]
        paths = [make_text_pdf(self.home / "drop" / name, [["dropped"]]) for name in names]
        image = self.home / "drop" / "picture.png"
        image.write_bytes(b"\x89PNG\r\n\x1a\n")
        x, y = (size // 2 for size in self.display.size)
        done = subprocess.run([str(BUILD_DIR / "qv-drag-source"), str(x), str(y), str(paths[0]), str(image),
                               str(paths[1])], env={"DISPLAY": self.display.name}, timeout=30)
        self.assertEqual(done.returncode, 0, "the window took the drop")
        self.app.wait_for(f"{ACTIVE}?.doc.name === 'Drop two.PDF'", timeout=30)
        names_open = self.js(f"return {STORE}.tabs.map((t) => t.doc.name)")
        self.assertLess(names_open.index("Drop one.pdf"), names_open.index("Drop two.PDF"))
        self.assertNotIn("picture.png", names_open)


class LastPageTest(DisplayTestCase):
    def test_a_file_reopens_at_the_last_page_read(self):
        home = fresh_dir("homes", "last-page")
        pdf = make_text_pdf(home / "files" / "Notes.pdf", page_lines(12))
        app = App(self.display, home, args=[str(pdf)]).start()
        try:
            app.wait_for(PAGE_DRAWN.format(page=0), timeout=30)
            height = app.js("return document.querySelector('.pdf-page[data-page=\"0\"]').offsetHeight + 12")
            app.js("document.querySelector('.viewer').scrollTop = arguments[0]", 20 + 7 * height - 10)
            app.wait_for(f"{ACTIVE}.view.page === 7")
            wait_until(lambda: app.call("library_recent")["ok"][0]["lastPage"] == 7, message="the last page")
        finally:
            app.quit()
        app = App(self.display, home, args=[str(pdf)]).start()
        try:
            app.wait_for(PAGE_DRAWN.format(page=7), timeout=30)
            self.assertEqual(app.js(f"return {ACTIVE}.view.page"), 7)
            self.assertEqual(app.js("return document.querySelector('.page-box input').value"), "8")
            app.screenshot("reader-reopened-at-page-8")
        finally:
            app.quit()


# Where the tab of a file stands: wholly inside the strip's visible part, and the tab itself under the
# pointer at its middle (nothing covers it, a click lands on it).
TAB_IN_VIEW = """
const tab = [...document.querySelectorAll('.tab-list [role=tab]')].find((t) => t.title === arguments[0]);
const list = tab.closest('.tab-list').getBoundingClientRect();
const r = tab.getBoundingClientRect();
const inside = r.left >= list.left - 0.5 && r.right <= list.right + 0.5 && r.right <= window.innerWidth;
const hit = document.elementFromPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2);
return inside && hit !== null && hit.closest('[role=tab]') === tab;
"""


class ManyTabsTest(DisplayTestCase):
    """More documents than the tab strip of the 1320-pixel window shows side by side."""

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.home = fresh_dir("homes", "many-tabs")
        cls.app = App(cls.display, cls.home).start()

    def test_a_the_active_tab_stays_in_view_and_every_tab_is_reached_with_the_wheel(self):
        app = self.app
        paths = [str(make_text_pdf(self.home / "files" / f"Document {n:02}.pdf", [[f"Document {n}"]]))
                 for n in range(1, 17)]
        in_view = lambda path: app.js(TAB_IN_VIEW, path)
        # Each document just opened has its tab in view.
        for path in paths:
            app.js("window.openPaths([arguments[0]])", path)
            app.wait_for(f"{ACTIVE}?.doc.path === {path!r}", timeout=30)
            wait_until(lambda: in_view(path), message=f"the tab of {path} in view")
        self.assertGreater(app.js("const l = document.querySelector('.tab-list'); return l.scrollWidth - l.clientWidth"),
                           0, "sixteen tabs do not fit side by side")
        self.assertFalse(in_view(paths[0]))
        app.screenshot("reader-sixteen-tabs")

        def wheel_to(path, delta):
            # The wheel as test_c turns it: WebKitWebDriver's own wheel actions send each turn's
            # difference from the one before, and their release turns the wheel back elsewhere.
            for _ in range(40):
                if in_view(path):
                    return
                app.js("document.querySelector('.tab-list [role=tab]').dispatchEvent(new WheelEvent('wheel', "
                       "{deltaY: arguments[0], bubbles: true, cancelable: true}))", delta)
                app.js(SETTLE)
            self.fail(f"the wheel did not bring the tab of {path} into view")

        def click(path):
            tab = app.driver.find_element(By.CSS_SELECTOR, f".tab-list [role=tab][title={json.dumps(path)}]")
            ActionChains(app.driver).move_to_element(tab).click().perform()
            app.wait_for(f"{ACTIVE}.doc.path === {path!r}")

        # The wheel turned back reaches the first tab; every tab after it is reached turning on, and a
        # click switches to it.
        wheel_to(paths[0], -120)
        for path in paths:
            wheel_to(path, 120)
            click(path)
            self.assertTrue(in_view(path))
            self.assertEqual(app.js("return document.title"), f"{Path(path).name} · Quorvane PDF")
        # The next tab from the last is the first: it comes into view by itself.
        ActionChains(app.driver).key_down(Keys.CONTROL).send_keys(Keys.TAB).key_up(Keys.CONTROL).perform()
        app.wait_for(f"{ACTIVE}.doc.path === {paths[0]!r}")
        wait_until(lambda: in_view(paths[0]), message="the first tab in view again")


if __name__ == "__main__":
    unittest.main()
