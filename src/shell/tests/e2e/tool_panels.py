"""Shared steps of the tool panel tests (`Panels`, and `PanelDriver` for the
security and size-reduction panels, which find their controls by label): documents opened as the open dialog
does, the panels' menus, the native file dialogs answered through the
shell's automation hook, toasts, the interface language and theme."""

import json
import struct
import time
import zlib
from pathlib import Path

from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys

from harness import wait_until, write_pdf

STORE = "window.documentStore.getState()"
ACTIVE = f"{STORE}.tabs.find((t) => t.key === {STORE}.active)"
SETTLE = "return new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)))"
TOAST = "document.querySelector('.toast')?.textContent ?? null"
# Whether the active tab's pages stand where they will stay: the viewer placed them for the store's present state of
# the tab and for its own present size. Opening a panel narrows the viewer at once, and the pages move over only once
# the viewer has measured itself again, which a busy machine delays.
VIEW_SETTLED = f"""
const tab = {ACTIVE};
const viewer = document.querySelector('.viewer');
const seen = tab === undefined ? undefined : window.viewerProbe.laidOut[tab.key];
return viewer !== null && seen !== undefined && seen.tab === tab && seen.width === viewer.clientWidth &&
  seen.height === viewer.clientHeight;
"""
# Whether a page's image in the viewer shows the active document's present revision.
PAGE_DRAWN = f"""
const tab = {ACTIVE};
return window.viewerProbe.drawn[tab.doc.id + ':' + arguments[0]]?.revision === tab.doc.revision;
"""
# The view's double-click time, in seconds, with a margin.
DOUBLE_CLICK_TIME = 0.5
# The "dblclick" events the page has seen.
DOUBLE_CLICKS = """
if (window.doubleClicksSeen === undefined) {
  window.doubleClicksSeen = 0;
  window.addEventListener('dblclick', () => { window.doubleClicksSeen++; }, true);
}
return window.doubleClicksSeen;
"""
LANG_DIR = Path(__file__).resolve().parents[4] / "ui" / "src" / "lang"


def literal(text):
    """A quoted text for XPath and scripts, non-ASCII characters as they are."""
    return json.dumps(text, ensure_ascii=False)


def texts(code):
    """The interface's text table of a language, as dotted keys."""
    table = json.loads((LANG_DIR / f"{code}.json").read_text(encoding="utf-8"))
    flat = {}

    def walk(node, prefix):
        for name, value in node.items():
            if isinstance(value, dict):
                walk(value, prefix + name + ".")
            else:
                flat[prefix + name] = value
    walk(table, "")
    return flat


def fill(text, **params):
    for name, value in params.items():
        text = text.replace("{{" + name + "}}", str(value))
    return text


def write_png(path, width, height, pixel):
    """A grey 8-bit PNG whose pixel (x, y) is pixel(x, y)."""
    rows = b"".join(b"\0" + bytes(pixel(x, y) for x in range(width)) for y in range(height))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    header = struct.pack(">IIBBBBB", width, height, 8, 0, 0, 0, 0)
    path.parent.mkdir(parents=True, exist_ok=True)
    path.write_bytes(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(rows)) +
                     chunk(b"IEND", b""))
    return path


def make_image_pdf(path, width, height, gray_pixels, points=(612, 792)):
    """A one-page PDF whose page is only a grey image (no text at all)."""
    image = (b"<</Type/XObject/Subtype/Image/Width %d/Height %d/ColorSpace/DeviceGray/BitsPerComponent 8"
             b"/Filter/FlateDecode/Length %d>>stream\n" % (width, height, len(zlib.compress(gray_pixels))) +
             zlib.compress(gray_pixels) + b"\nendstream")
    draw = b"q %d 0 0 %d 0 0 cm /Im1 Do Q" % points
    objects = [b"<</Type/Catalog/Pages 2 0 R>>", b"<</Type/Pages/Kids[5 0 R]/Count 1>>", image,
               b"<</Length %d>>stream\n" % len(draw) + draw + b"\nendstream",
               b"<</Type/Page/Parent 2 0 R/MediaBox[0 0 %d %d]/Resources<</XObject<</Im1 3 0 R>>>>"
               b"/Contents 4 0 R>>" % points]
    return write_pdf(path, objects)


def close_documents(app):
    """Closes every tab, dropping its changes, and the toast: the next case opens its files as they are on
    disk. A file dialog that a failed case left waiting is cancelled first."""
    if "ok" in app.hook("file_dialog"):
        app.hook("file_dialog", {"cancel": True})
    # Closed after the script has answered (closing a long document takes a while).
    app.js(f"setTimeout(() => {{ for (const t of {STORE}.tabs) {STORE}.closeTab(t.key) }}, 0)")

    def closed():
        return app.js(f"const s = {STORE}; if (s.unsaved !== null) s.answerUnsaved('discard');"
                      " return s.tabs.length === 0")
    wait_until(closed, timeout=30, message="every tab closed")
    app.js("window.documentStore.setState({toast: null})")


def wait_view_settled(app, if_shown=False, timeout=30.0):
    """Waits until the active tab's pages stand where they will stay: a pointer aimed at a page point must not
    find the page moved by a layout still to come. With if_shown, returns at once when no viewer shows."""
    if if_shown and not app.js("return document.querySelector('.viewer') !== null"):
        return
    wait_until(lambda: app.js(VIEW_SETTLED), timeout=timeout, message="the viewer laid out for its present size")


def wait_page_drawn(app, page, timeout=30.0):
    """Waits until the page's image shows the active document's present revision."""
    wait_until(lambda: app.js(PAGE_DRAWN, page), timeout=timeout, message=f"page {page + 1} drawn at the present revision")


def double_click(app, perform, tries=5):
    """Runs perform, a double click sent through the driver, until the page has seen a "dblclick". The driver
    hands the view one click at a time, once the page has handled the one before, and the view counts clicks by
    the time each reaches it: when the page takes longer than the double-click time over the first click (a busy
    machine), the second counts as a new single click, where a person's clicks keep the times they were made at.
    Only for targets where the extra single clicks do no harm (a click selects what the double click opens).
    Each try starts once the double-click time has passed since any click before: clicks at one place within it
    go on counting (a third, a fourth), and the view sends "dblclick" only for the second."""
    for _ in range(tries):
        time.sleep(DOUBLE_CLICK_TIME)
        seen = app.js(DOUBLE_CLICKS)
        perform()
        app.js(SETTLE)
        if app.js(DOUBLE_CLICKS) > seen:
            return
    raise AssertionError(f"the page saw no double click in {tries} tries")


def read_pgm(path):
    """Width, height and pixels of a binary PGM (P5, 8-bit) file."""
    data = path.read_bytes()
    fields = []
    at = 0
    while len(fields) < 4:
        while data[at:at + 1].isspace():
            at += 1
        start = at
        while not data[at:at + 1].isspace():
            at += 1
        fields.append(data[start:at])
    width, height = int(fields[1]), int(fields[2])
    return width, height, data[at + 1:at + 1 + width * height]


class Panels:
    """Drives one App's tool panels."""

    def __init__(self, app):
        self.app = app

    def js(self, script, *args):
        return self.app.js(script, *args)

    def open_document(self, path):
        self.js("window.openPaths([arguments[0]])", str(path))
        self.app.wait_for(f"{ACTIVE}?.doc.path === {json.dumps(str(path))}", timeout=30)
        return self.js(f"return {ACTIVE}.doc")

    def open_panel(self, panel):
        self.js(f"{STORE}.openPanel(arguments[0])", panel)
        self.app.wait_for(f"document.querySelector('[data-panel={panel}]:not(.tool-loading)') !== null", timeout=30)
        # The panel narrows the viewer: its pages are centred again once it has measured itself.
        wait_view_settled(self.app, if_shown=True)

    def element(self, css):
        return self.app.driver.find_element(By.CSS_SELECTOR, css)

    def choose(self, panel, index, label):
        """Picks the item labelled label in the index-th menu of the panel."""
        self.app.driver.find_elements(By.CSS_SELECTOR, f"[data-panel={panel}] .select-trigger")[index].click()
        self.app.driver.find_element(
            By.XPATH, f"//*[@role='menuitemradio'][.//*[text()={literal(label)}]]").click()

    def type_range(self, panel, text):
        field = self.element(f"[data-panel={panel}] .page-scope-input")
        field.clear()
        field.send_keys(text)

    def expect_range_refused(self, panel, text, message):
        """Types a page range the panel must refuse: its message shows and the start button is disabled."""
        self.type_range(panel, text)
        self.app.wait_for("document.querySelector('[data-range-error]') !== null")
        shown = self.js("return document.querySelector('[data-range-error]').textContent")
        if shown != message:
            raise AssertionError(f"range message {shown!r}, expected {message!r}")
        if not self.js(f"return document.querySelector('[data-panel={panel}] .btn-primary').disabled"):
            raise AssertionError("the start button stays enabled for a refused range")

    def press_primary(self, panel):
        self.element(f"[data-panel={panel}] .btn-primary").click()

    def file_dialog(self, timeout=15.0):
        """Waits for the native file dialog; answers what it was asked."""
        deadline = time.monotonic() + timeout
        while True:
            answer = self.app.hook("file_dialog")
            if "ok" in answer:
                return answer["ok"]
            if time.monotonic() > deadline:
                raise AssertionError(f"no file dialog opened: {answer}")
            time.sleep(0.05)

    def answer_dialog(self, paths):
        request = self.file_dialog()
        self.app.hook("file_dialog", {"paths": [str(p) for p in paths]})
        return request

    def cancel_dialog(self):
        request = self.file_dialog()
        self.app.hook("file_dialog", {"cancel": True})
        return request

    def wait_toast(self, text, timeout=60.0):
        self.app.wait_for(f"document.querySelector('.toast')?.textContent === {literal(text)}", timeout=timeout)

    def job_row(self, panel):
        return self.js(f"return document.querySelector('[data-panel={panel}] .job-progress') !== null")

    def open_settings(self):
        """The settings dialog, from the toolbar's More menu (or the home screen's button)."""
        if self.js("return document.querySelector('.toolbar') === null"):
            self.js("arguments[0].click()", self.element(".home .icon-btn"))
        else:
            settings = texts(self.js("return localStorage.getItem('pdf_lang') || 'en'"))["toolbar.settings"]
            more = self.app.driver.find_elements(By.CSS_SELECTOR, ".toolbar .menu-trigger")[-1]
            self.js("arguments[0].click()", more)
            self.app.wait_for("document.querySelector('.toolbar [role=menu]') !== null")
            self.app.driver.find_element(
                By.XPATH, f"//*[@role='menuitem'][.//*[text()={literal(settings)}]]").click()
        self.app.wait_for("document.querySelector('[role=dialog]') !== null")

    def close_settings(self):
        self.app.driver.switch_to.active_element.send_keys(Keys.ESCAPE)
        self.app.wait_for("document.querySelector('[role=dialog]') === null")

    def set_language(self, code, own_name):
        self.open_settings()
        self.js("arguments[0].click()", self.element(".dialog .select-trigger"))
        self.app.wait_for("document.querySelector('.dialog [role=menu]') !== null")
        item = self.app.driver.find_element(
            By.XPATH, f"//*[@role='menuitemradio'][.//*[text()={literal(own_name)}]]")
        self.js("arguments[0].click()", item)
        self.app.wait_for(f"localStorage.getItem('pdf_lang') === '{code}'")
        self.close_settings()

    def set_dark(self, dark):
        """Light or dark from the settings dialog's theme choice (system, light, dark)."""
        self.open_settings()
        self.app.driver.find_elements(By.CSS_SELECTOR, ".dialog [role=radio]")[2 if dark else 1].click()
        self.close_settings()
        self.app.wait_for(f"document.documentElement.classList.contains('dark') === {json.dumps(dark)}")

    def shoot(self, name):
        self.js(SETTLE)
        return self.app.screenshot(name)


class PanelDriver:
    """Drives the active document's tool panels in one App."""

    def __init__(self, app):
        self.app = app

    def js(self, script, *args):
        return self.app.js(script, *args)

    def find(self, css):
        return self.app.driver.find_element(By.CSS_SELECTOR, css)

    def button(self, text):
        """The button whose own text is exactly text."""
        return self.app.driver.find_element(By.XPATH, f"//button[normalize-space(.)='{text}']")

    def open_panel(self, label, ready_css):
        if self.js(f"return {STORE}.panel") is not None:
            self.js(f"{STORE}.togglePanel({STORE}.panel)")
        self.find(f".toolbar button[aria-label='{label}']").click()
        self.app.wait_for(f"document.querySelector({ready_css!r}) !== null", timeout=20)
        wait_view_settled(self.app, if_shown=True)

    def type(self, label, text):
        field = self.find(f"input[aria-label='{label}']")
        field.clear()
        field.send_keys(text)

    def switch(self, label):
        self.find(f"[role=switch][aria-label='{label}']").click()

    def wait_toast(self, text, timeout=30.0):
        self.app.wait_for(f"({TOAST}) === {text!r}", timeout=timeout)

    def clear_toast(self):
        self.js(f"window.documentStore.setState({{toast: null}})")

    def settings(self, choose):
        """Opens the settings dialog from the tool bar's last menu ("More", whose last item is "Settings"
        in every language), runs choose(driver) and closes it."""
        self.app.driver.find_elements(By.CSS_SELECTOR, ".toolbar > .menu-root > button")[-1].click()
        self.app.driver.find_elements(By.CSS_SELECTOR, ".menu [role=menuitem]")[-1].click()
        self.app.wait_for("document.querySelector('[role=dialog]') !== null")
        choose(self.app.driver)
        self.app.driver.switch_to.active_element.send_keys(Keys.ESCAPE)
        self.app.wait_for("document.querySelector('[role=dialog]') === null")

    def theme(self, index):
        """0 system, 1 light, 2 dark."""
        self.settings(lambda d: d.find_elements(By.CSS_SELECTOR, ".dialog [role=radio]")[index].click())
        dark = index == 2
        self.app.wait_for(f"document.documentElement.classList.contains('dark') === {str(dark).lower()}")

    def language(self, own_name, page_lang):
        def choose(driver):
            driver.find_element(By.CSS_SELECTOR, ".dialog .select-trigger").click()
            driver.find_element(By.XPATH, f"//*[@role='menuitemradio'][.//*[text()='{own_name}']]").click()
        self.settings(choose)
        self.app.wait_for(f"document.documentElement.lang === '{page_lang}'")

    def screenshot(self, name):
        self.js(SETTLE)
        self.app.screenshot(name)

    def screenshots_light_and_dark(self, name):
        self.screenshot(f"{name}-light")
        self.theme(2)
        try:
            self.screenshot(f"{name}-dark")
        finally:
            self.theme(0)
