"""The reader from the keyboard, as a person uses it: keys typed on the X
server (XTest, so GTK turns Shift+Tab into ISO_Left_Tab as it does for a real
keyboard) act on the viewer right after a file opens, whichever way it was
opened; Control+F focuses the search field also when the panel is open;
Control+Shift+Tab goes to the previous tab. Also a search of 10,000 hits on a
1,000-page book that arrives in batches into a list that draws only what is
visible, and a closed document that leaves nothing in the interface's caches."""

import ctypes
import subprocess
import time

from harness import BUILD_DIR, App, DisplayTestCase, fresh_dir, make_text_pdf, wait_until

STORE = "window.documentStore.getState()"
ACTIVE = f"{STORE}.tabs.find((t) => t.key === {STORE}.active)"
PAGE_DRAWN = ("(() => {{ const c = document.querySelector('.pdf-page[data-page=\"{page}\"] canvas.pdf-base');"
              " return c !== null && c.style.opacity === '1'; }})()")
CURRENT_PAGE_DRAWN = (f"(() => {{ const page = {ACTIVE}?.view.page;"
                      " const c = document.querySelector(`.pdf-page[data-page=\"${page}\"] canvas.pdf-base`);"
                      " return c !== null && c.style.opacity === '1'; })()")
SCROLL_TOP = "document.querySelector('.viewer').scrollTop"


class XWindowAttributes(ctypes.Structure):
    _fields_ = [("x", ctypes.c_int), ("y", ctypes.c_int), ("width", ctypes.c_int), ("height", ctypes.c_int),
                ("border_width", ctypes.c_int), ("depth", ctypes.c_int), ("visual", ctypes.c_void_p),
                ("root", ctypes.c_ulong), ("class_", ctypes.c_int), ("bit_gravity", ctypes.c_int),
                ("win_gravity", ctypes.c_int), ("backing_store", ctypes.c_int), ("backing_planes", ctypes.c_ulong),
                ("backing_pixel", ctypes.c_ulong), ("save_under", ctypes.c_int), ("colormap", ctypes.c_ulong),
                ("map_installed", ctypes.c_int), ("map_state", ctypes.c_int), ("all_event_masks", ctypes.c_long),
                ("your_event_mask", ctypes.c_long), ("do_not_propagate_mask", ctypes.c_long),
                ("override_redirect", ctypes.c_int), ("screen", ctypes.c_void_p)]


class XKeyboard:
    """Presses keys through the X server's XTest extension, as a keyboard does."""

    def __init__(self, display_name):
        self.x11 = ctypes.CDLL("libX11.so.6")
        self.xtst = ctypes.CDLL("libXtst.so.6")
        self.x11.XOpenDisplay.restype = ctypes.c_void_p
        self.x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        self.x11.XStringToKeysym.restype = ctypes.c_ulong
        self.x11.XStringToKeysym.argtypes = [ctypes.c_char_p]
        self.x11.XKeysymToKeycode.restype = ctypes.c_ubyte
        self.x11.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        self.x11.XFlush.argtypes = [ctypes.c_void_p]
        self.x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        self.x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
        self.xtst.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
        self.xtst.XTestFakeMotionEvent.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int, ctypes.c_int,
                                                   ctypes.c_ulong]
        self.display = self.x11.XOpenDisplay(display_name.encode())
        if not self.display:
            raise RuntimeError("cannot open the X display")

    def close(self):
        self.x11.XCloseDisplay(self.display)

    def shown_windows(self):
        """How many top-level windows are mapped and viewable."""
        x11 = self.x11
        x11.XDefaultRootWindow.restype = ctypes.c_ulong
        x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        x11.XQueryTree.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong),
                                   ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.POINTER(ctypes.c_ulong)),
                                   ctypes.POINTER(ctypes.c_uint)]
        x11.XGetWindowAttributes.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(XWindowAttributes)]
        x11.XFree.argtypes = [ctypes.c_void_p]
        root, parent = ctypes.c_ulong(), ctypes.c_ulong()
        children, count = ctypes.POINTER(ctypes.c_ulong)(), ctypes.c_uint()
        x11.XQueryTree(self.display, x11.XDefaultRootWindow(self.display), ctypes.byref(root), ctypes.byref(parent),
                       ctypes.byref(children), ctypes.byref(count))
        shown = 0
        for i in range(count.value):
            attributes = XWindowAttributes()
            if x11.XGetWindowAttributes(self.display, children[i], ctypes.byref(attributes)):
                shown += attributes.map_state == 2 and not attributes.override_redirect  # IsViewable
        if children:
            x11.XFree(children)
        return shown

    def point_at(self, x, y):
        """Without a window manager the keyboard goes to the window under the pointer."""
        self.xtst.XTestFakeMotionEvent(self.display, -1, x, y, 0)
        self.x11.XSync(self.display, 0)

    def press(self, *names):
        """Presses the keys (X keysym names) in order and lets them go in reverse order."""
        codes = [self.x11.XKeysymToKeycode(self.display, self.x11.XStringToKeysym(name.encode())) for name in names]
        for code in codes:
            self.xtst.XTestFakeKeyEvent(self.display, code, 1, 0)
        for code in reversed(codes):
            self.xtst.XTestFakeKeyEvent(self.display, code, 0, 0)
        self.x11.XSync(self.display, 0)
        time.sleep(0.15)

    def type(self, text):
        """Types plain text: letters, digits and / . - _ and blanks."""
        names = {"/": "slash", ".": "period", "-": "minus", " ": "space"}
        for char in text:
            if char == "_":
                self.press("Shift_L", "minus")
            elif char.isupper():
                self.press("Shift_L", char.lower())
            else:
                self.press(names.get(char, char))


def book(path, pages, lines=3):
    return make_text_pdf(path, [[f"Page {n + 1} of the book"] + ["a needle in the hay, another needle"] * lines
                                for n in range(pages)])


class ReaderKeysTest(DisplayTestCase):
    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.home = fresh_dir("homes", "reader-keys")
        files = cls.home / "files"
        cls.first = book(files / "First.pdf", 12)
        cls.second = book(files / "Second.pdf", 12)
        cls.third = book(files / "Third.pdf", 12)
        # 1,000 pages of 10 hits each.
        cls.thousand = book(files / "Thousand.pdf", 1000, lines=5)
        cls.app = App(cls.display, cls.home, args=[str(cls.first)]).start()
        cls.app.wait_for(PAGE_DRAWN.format(page=0), timeout=30)
        cls.keyboard = XKeyboard(cls.display.name)
        x, y = (size // 2 for size in cls.display.size)
        cls.keyboard.point_at(x, y)

    @classmethod
    def tearDownClass(cls):
        cls.keyboard.close()
        cls.app.quit()
        super().tearDownClass()

    def close_all(self):
        # Closed after the script has answered: closing a 1,000-page book
        # with its thumbnails is long enough work that WebDriver, on a busy
        # machine, once failed to read the answer of a script doing it.
        self.js(f"setTimeout(() => {{ for (const t of {STORE}.tabs) {STORE}.closeTab(t.key) }}, 0)")
        self.app.wait_for(f"{STORE}.tabs.length === 0", timeout=30)

    def assert_page_keys_work(self, name):
        """End, Home, Page Down, Space and the arrows act on the viewer of the active tab (continuous pages)."""
        # A file read before reopens at its last page.
        self.app.wait_for(CURRENT_PAGE_DRAWN, timeout=30)
        self.assertEqual(self.js("return document.activeElement.classList.contains('viewer')"), True,
                         f"after opening {name} the viewer has the focus")
        self.keyboard.press("Home")
        self.app.wait_for(f"{ACTIVE}.view.page === 0 && {SCROLL_TOP} < 20")
        self.keyboard.press("End")
        self.app.wait_for(f"{ACTIVE}.view.page === 11")
        self.app.wait_for(PAGE_DRAWN.format(page=11), timeout=30)
        self.app.screenshot(f"reader-keys-end-after-{name.replace(' ', '-')}")
        self.keyboard.press("Home")
        self.app.wait_for(f"{ACTIVE}.view.page === 0 && {SCROLL_TOP} < 20")
        for key in ("Next", "space", "Down"):
            before = self.js(f"return {SCROLL_TOP}")
            self.keyboard.press(key)
            self.app.wait_for(f"{SCROLL_TOP} > {before}", timeout=5)

    def test_a_keys_act_on_the_viewer_after_a_file_opens_from_the_command_line(self):
        self.assert_page_keys_work("the command line")

    def test_b_keys_act_on_the_viewer_after_a_file_opens_from_the_recent_list(self):
        self.close_all()
        self.app.wait_for("document.querySelector('.recent-row, [data-home] button[title]') !== null", timeout=30)
        self.js("Array.from(document.querySelectorAll('[data-home] button[title]'))"
                ".find((b) => b.title === arguments[0]).click()", str(self.first))
        self.app.wait_for(f"{ACTIVE}?.doc.path === {str(self.first)!r}", timeout=30)
        self.assert_page_keys_work("the recent list")

    def test_c_keys_act_on_the_viewer_after_a_file_is_dropped(self):
        # The focus first rests in a control that the drop leaves in place.
        self.js("document.querySelector('.page-box input').focus()")
        x, y = (size // 2 for size in self.display.size)
        done = subprocess.run([str(BUILD_DIR / "qv-drag-source"), str(x), str(y), str(self.second)],
                              env={"DISPLAY": self.display.name}, timeout=30)
        self.assertEqual(done.returncode, 0, "the window took the drop")
        self.app.wait_for(f"{ACTIVE}?.doc.path === {str(self.second)!r}", timeout=30)
        self.keyboard.point_at(x, y)
        self.assert_page_keys_work("a drop")

    def test_aa_keys_act_on_the_viewer_after_a_file_opens_from_the_open_dialog(self):
        # Control+O shows the system's file chooser; a path typed in it opens as a person would open it.
        windows = self.keyboard.shown_windows()
        self.keyboard.press("Control_L", "o")
        wait_until(lambda: self.keyboard.shown_windows() > windows, timeout=30, message="the file chooser")
        time.sleep(0.5)  # its location field takes keys once it has drawn
        self.keyboard.type(str(self.third))
        self.keyboard.press("Return")
        self.app.wait_for(f"{ACTIVE}?.doc.path === {str(self.third)!r}", timeout=30)
        self.assert_page_keys_work("the open dialog")

    def test_e_control_shift_tab_goes_to_the_previous_tab_and_control_tab_to_the_next(self):
        for path in (self.first, self.second, self.third):
            self.js("window.openPaths([arguments[0]])", str(path))
        self.app.wait_for(f"{STORE}.tabs.length >= 3", timeout=30)
        self.js(f"{STORE}.activate({STORE}.tabs.find((t) => t.doc.path === arguments[0]).key)", str(self.third))
        order = self.js(f"return {STORE}.tabs.map((t) => t.doc.path)")
        at = order.index(str(self.third))
        self.keyboard.press("Control_L", "Shift_L", "Tab")
        self.app.wait_for(f"{ACTIVE}.doc.path === {order[at - 1]!r}")
        self.app.screenshot("reader-keys-previous-tab")
        self.keyboard.press("Control_L", "Tab")
        self.app.wait_for(f"{ACTIVE}.doc.path === {order[at]!r}")

    def test_f_control_f_focuses_and_selects_the_search_field_also_when_the_panel_is_open(self):
        self.keyboard.press("Control_L", "f")
        self.app.wait_for("document.activeElement === document.querySelector('.search-field input')")
        for letter in "needle":
            self.keyboard.press(letter)
        self.app.wait_for("document.querySelector('.search-field input').value === 'needle'")
        self.js("document.querySelector('.viewer').focus()")
        self.keyboard.press("Control_L", "f")
        self.app.wait_for("(() => { const f = document.querySelector('.search-field input');"
                          " return document.activeElement === f && f.selectionStart === 0 && f.selectionEnd === 6; })()")
        self.app.screenshot("reader-keys-search-field-selected")
        self.keyboard.press("Escape")  # the field keeps the panel open
        self.js(f"{STORE}.togglePanel('search')")

    def test_g_ten_thousand_hits_arrive_in_batches_into_a_list_that_draws_what_is_visible(self):
        self.js("window.openPaths([arguments[0]])", str(self.thousand))
        self.app.wait_for(f"{ACTIVE}?.doc.path === {str(self.thousand)!r}", timeout=30)
        self.app.wait_for(PAGE_DRAWN.format(page=0), timeout=30)
        # Counts the changes of the search store.
        self.js("window.searchChanges = 0; window.searchStore.subscribe(() => window.searchChanges++)")
        self.keyboard.press("Control_L", "f")
        for letter in "needle":
            self.keyboard.press(letter)
        entry = f"window.searchStore.getState().byTab[{STORE}.active]"
        self.app.wait_for(f"{entry}?.query === 'needle' && !{entry}.searching && {entry}.hits.length >= 10000",
                          timeout=120)
        changes = self.js("return window.searchChanges")
        self.assertLess(changes, 300, "1,000 pages of hits applied in batches, not page by page")
        # The list shows the first 500 hits but draws only the rows near its visible part.
        rows = self.js("return document.querySelectorAll('.search-results .search-hit').length")
        self.assertLess(rows, 60)
        self.assertGreater(rows, 3)
        self.js("const r = document.querySelector('.search-results'); r.scrollTop = r.scrollHeight")
        # 500 listed hits of 10 a page end on page 50, drawn once scrolled to.
        self.app.wait_for("Array.from(document.querySelectorAll('.search-results .search-page'))"
                          ".some((p) => /\\b50\\b/.test(p.textContent))")
        self.app.screenshot("reader-keys-ten-thousand-hits")
        self.js(f"{STORE}.togglePanel('search')")

    def test_h_a_closed_document_leaves_nothing_in_the_interface_caches(self):
        self.js(f"{STORE}.toggleSidebar('thumbnails'); if ({STORE}.sidebar !== 'thumbnails') {STORE}.toggleSidebar('thumbnails')")
        self.app.wait_for("document.querySelectorAll('.thumb canvas').length > 0", timeout=30)
        self.app.wait_for("window.uiCaches().texts > 0 && window.uiCaches().bitmaps > 0", timeout=30)
        self.close_all()
        wait_until(lambda: self.js("return window.uiCaches()") == {"texts": 0, "links": 0, "bitmaps": 0},
                   message="empty interface caches")
        self.assertEqual(self.js("return document.querySelectorAll('canvas').length"), 0)
        self.app.screenshot("reader-keys-all-closed")
