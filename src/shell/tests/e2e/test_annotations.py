"""Annotations on the real window: a highlight over a selection that runs
across two pages, a rectangle by a click, a line snapped with Shift, a free
text typed and retyped in place, a comment typed without touching the
document's keys, a saved signature placed at the page's right edge, and
Delete pressed on a second tab, which leaves the first tab's selected
annotation alone in the annotation and the signing panel. The back end's
list, `pdftotext -bbox` and the saved file are read back; each tool is shown
in light and dark."""

import base64
import math
import re
import subprocess
from pathlib import Path

from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.actions.action_builder import ActionBuilder
from selenium.webdriver.common.keys import Keys

from harness import App, DisplayTestCase, fresh_dir, make_text_pdf
from tool_panels import ACTIVE, STORE, Panels, double_click, read_pgm, wait_view_settled, write_png

ANNOTATE = "window.annotateStore.getState()"
PAGE_W, PAGE_H = 612, 792
LINES = [["Alpha bravo", "charlie delta"], ["echo foxtrot", "golf hotel"]]

# The position of a tab in the tab strip.
TAB_INDEX = f"return {STORE}.tabs.findIndex((t) => t.key === arguments[0])"
# The viewport point of a page point (x, y) of page p: the layer spans the page at the css scale.
VIEWPORT_POINT = """
const [page, x, y] = arguments;
const box = document.querySelector(`.pdf-page[data-page="${page}"] .pdf-annot-layer`).getBoundingClientRect();
const scale = box.width / 612;
return [box.left + x * scale, box.top + y * scale];
"""
# Scrolls the viewer so that the page point lies in the middle of its height.
SCROLL_TO_POINT = """
const [page, y] = arguments;
const viewer = document.querySelector('.viewer');
const view = viewer.getBoundingClientRect();
const box = document.querySelector(`.pdf-page[data-page="${page}"] .pdf-annot-layer`).getBoundingClientRect();
const at = box.top + y * box.width / 612;
if (at < view.top + 40 || at > view.bottom - 40) viewer.scrollTop += at - (view.top + view.height / 2);
"""
# The viewport rect of the first occurrence of a word in a page's text layer.
WORD_BOX = """
const [page, word] = arguments;
const layer = document.querySelector(`.pdf-page[data-page="${page}"] .pdf-text-layer`);
const walker = document.createTreeWalker(layer, NodeFilter.SHOW_TEXT);
for (let node = walker.nextNode(); node; node = walker.nextNode()) {
  const at = node.textContent.indexOf(word);
  if (at < 0) continue;
  const range = document.createRange();
  range.setStart(node, at);
  range.setEnd(node, at + word.length);
  const r = range.getBoundingClientRect();
  return [r.left, r.top, r.right, r.bottom];
}
return null;
"""


def bbox_words(path, page):
    """The words of a page as pdftotext -bbox gives them: (text, xMin, yMin, xMax, yMax) in points."""
    html = subprocess.run(["pdftotext", "-bbox", "-f", str(page + 1), "-l", str(page + 1), str(path), "-"],
                          stdout=subprocess.PIPE, check=True, timeout=60).stdout.decode()
    pattern = r'<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>'
    return [(m[4], float(m[0]), float(m[1]), float(m[2]), float(m[3])) for m in re.findall(pattern, html)]


def as_rect(quad):
    return (quad["x"], quad["y"], quad["w"], quad["h"]) if isinstance(quad, dict) else tuple(quad)


def covered(word, quads, slack=1.0):
    """How much of the word's centre line the quads cover: its centre lies inside one of them."""
    _, x0, y0, x1, y1 = word
    cx, cy = (x0 + x1) / 2, (y0 + y1) / 2
    return any(x - slack <= cx <= x + w + slack and y - slack <= cy <= y + h + slack
               for x, y, w, h in map(as_rect, quads))


class AnnotationsTest(DisplayTestCase):
    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.home = fresh_dir("homes", "annotations")
        cls.pdf = make_text_pdf(cls.home / "files" / "Notes.pdf", LINES)
        cls.app = App(cls.display, cls.home, args=[str(cls.pdf)]).start()
        cls.app.wait_for(f"{ACTIVE}?.doc.name === 'Notes.pdf'", timeout=30)
        cls.ui = Panels(cls.app)
        cls.doc = cls.app.js(f"return {ACTIVE}.doc.id")
        # Both pages' tops on screen: a selection can run from one into the other.
        cls.app.js(f"{STORE}.setView({STORE}.active, {{zoom: 0.5, fit: null}})")
        cls.ui.open_panel("annotate")


    # --- helpers ---------------------------------------------------------------
    def annotations(self):
        answer = self.app.call("pdf_annotate_list", {"doc": self.doc})
        self.assertIn("ok", answer, answer)
        return answer["ok"]

    def wait_count(self, count, timeout=20):
        self.app.wait_for(f"{ANNOTATE}.lists[{self.doc}]?.items.length === {count} && "
                          f"{ANNOTATE}.lists[{self.doc}].revision === {ACTIVE}.doc.revision", timeout=timeout)
        return self.annotations()

    def tool(self, name):
        self.ui.element(f"[data-panel=annotate] [data-tool={name}]").click()
        self.app.wait_for(f"{ANNOTATE}.tool === '{name}'")

    def point(self, page, x, y):
        """The viewport point of a page point, scrolled into view first, once the page stands where it will stay."""
        self.js(SCROLL_TO_POINT, page, y)
        self.settle()
        wait_view_settled(self.app)
        return self.js(VIEWPORT_POINT, page, x, y)

    def pointer(self):
        builder = ActionBuilder(self.app.driver)
        return builder, builder.pointer_action

    def click_page(self, page, x, y):
        vx, vy = self.point(page, x, y)
        builder, pointer = self.pointer()
        pointer.move_to_location(int(vx), int(vy)).click()
        builder.perform()

    def drag_page(self, page, start, end, shift=False, steps=8):
        self.point(page, *start)
        (sx, sy), (ex, ey) = self.js(VIEWPORT_POINT, page, *start), self.js(VIEWPORT_POINT, page, *end)
        builder, pointer = self.pointer()
        keys = builder.key_action
        # Key and pointer actions run tick by tick side by side: each step of one is matched by a pause of the other.
        if shift:
            keys.key_down(Keys.SHIFT)
            pointer.pause(0)
        pointer.move_to_location(int(sx), int(sy)).pointer_down()
        keys.pause(0).pause(0)
        for n in range(1, steps + 1):
            pointer.move_to_location(int(sx + (ex - sx) * n / steps), int(sy + (ey - sy) * n / steps))
            keys.pause(0)
        pointer.pointer_up()
        keys.pause(0)
        if shift:
            keys.key_up(Keys.SHIFT)
            pointer.pause(0)
        builder.perform()

    def settle(self):
        self.js("return new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)))")

    # --- the tests ---------------------------------------------------------------
    def test_1_highlight_across_two_pages(self):
        self.tool("highlight")
        self.app.wait_for("document.querySelectorAll('.pdf-text-layer').length >= 2", timeout=30)
        wait_view_settled(self.app)
        start = self.js(WORD_BOX, 0, "charlie")
        end = self.js(WORD_BOX, 1, "foxtrot")
        self.assertIsNotNone(start)
        self.assertIsNotNone(end)
        builder, pointer = self.pointer()
        pointer.move_to_location(int(start[0]) + 1, int((start[1] + start[3]) / 2)).pointer_down()
        pointer.move_to_location(int((start[0] + end[2]) / 2), int((start[1] + end[3]) / 2))
        pointer.move_to_location(int(end[2]) - 1, int((end[1] + end[3]) / 2)).pointer_up()
        builder.perform()

        found = self.wait_count(2)
        self.assertEqual(sorted((a["kind"], a["page"]) for a in found), [("highlight", 0), ("highlight", 1)])
        # The selection is cleared once it is marked.
        self.app.wait_for("window.getSelection().isCollapsed")
        for annotation in found:
            words = bbox_words(self.pdf, annotation["page"])
            marked = {w[0] for w in words if covered(w, annotation["quads"])}
            expected = {"charlie", "delta"} if annotation["page"] == 0 else {"echo", "foxtrot"}
            self.assertEqual(marked, expected, (annotation, words))
            self.assertEqual(annotation["color"].lower(), "#ffd400")
        self.ui.shoot("annotations-highlight-two-pages")

    def test_2_rectangle_by_a_click_and_line_snapped(self):
        before = len(self.annotations())
        self.tool("square")
        self.click_page(0, 300, 400)
        found = self.wait_count(before + 1)
        square = next(a for a in found if a["kind"] == "square")
        rect = square["rect"]
        self.assertAlmostEqual(rect["w"], 80, delta=0.5)
        self.assertAlmostEqual(rect["h"], 50, delta=0.5)
        self.assertAlmostEqual(rect["x"] + rect["w"] / 2, 300, delta=2)
        self.assertAlmostEqual(rect["y"] + rect["h"] / 2, 400, delta=2)

        self.tool("line")
        angle = math.radians(50)
        start = (150, 500)
        end = (150 + 120 * math.cos(angle), 500 + 120 * math.sin(angle))
        self.drag_page(0, start, end, shift=True)
        found = self.wait_count(before + 2)
        x1, y1, x2, y2 = next(a for a in found if a["kind"] == "line")["line"]
        self.assertAlmostEqual(math.degrees(math.atan2(y2 - y1, x2 - x1)), 45, delta=0.5)
        self.assertAlmostEqual(math.hypot(x2 - x1, y2 - y1), 120, delta=3)

    def test_3_free_text_typed_and_retyped_in_place(self):
        before = len(self.annotations())
        self.tool("freetext")
        self.click_page(0, 100, 200)
        self.app.wait_for("document.activeElement?.matches('[data-freetext-editor]') === true")
        editor = self.app.driver.switch_to.active_element
        editor.send_keys("First words")
        ActionChains(self.app.driver).key_down(Keys.CONTROL).send_keys(Keys.ENTER).key_up(Keys.CONTROL).perform()
        found = self.wait_count(before + 1)
        box = next(a for a in found if a["kind"] == "freetext")
        self.assertEqual(box["contents"], "First words")
        self.assertAlmostEqual(box["rect"]["w"], 200, delta=0.5)

        # Opened again by a double click with the select tool; the whole text is selected and replaced.
        self.tool("select")
        rect = box["rect"]
        self.settle()
        vx, vy = self.point(0, rect["x"] + rect["w"] / 2, rect["y"] + rect["h"] / 2)

        def press_twice():
            builder, pointer = self.pointer()
            pointer.move_to_location(int(vx), int(vy)).double_click()
            builder.perform()
        double_click(self.app, press_twice)
        self.app.wait_for("document.activeElement?.matches('[data-freetext-editor]') === true")
        self.app.driver.switch_to.active_element.send_keys("Second text")
        self.ui.shoot("annotations-freetext-editing")
        # Leaving the box commits it.
        self.js("document.activeElement.blur()")
        self.app.wait_for(f"{ANNOTATE}.lists[{self.doc}].items.some((a) => a.contents === 'Second text') && "
                          f"{ANNOTATE}.lists[{self.doc}].revision === {ACTIVE}.doc.revision", timeout=20)
        self.assertEqual([a["contents"] for a in self.annotations() if a["kind"] == "freetext"], ["Second text"])

        saved = self.home / "files" / "Notes-saved.pdf"
        answer = self.app.call("pdf_save_as", {"doc": self.doc, "path": str(saved)})
        self.assertIn("ok", answer, answer)
        self.app.js(f"{STORE}.applyState(arguments[0])", answer["ok"])
        plain = subprocess.run(["qpdf", "--qdf", "--object-streams=disable", str(saved), "-"],
                               stdout=subprocess.PIPE, check=True, timeout=60).stdout
        self.assertIn(b"/Contents (Second text)", plain)
        self.assertNotIn(b"First words", plain)

    def test_4_comment_typing_never_reaches_document_keys(self):
        found = self.annotations()
        square = next(a for a in found if a["kind"] == "square")
        self.tool("select")
        self.settle()
        self.ui.element(f"[data-annot-row='{square['id']}']").click()
        self.app.wait_for(f"{ANNOTATE}.selected?.id === {square['id']!r}")
        box = self.ui.element("[data-annot-contents]")
        box.click()
        # Backspace and Delete edit the comment; Escape stays in the field: the annotation,
        # its selection and the panel remain.
        box.send_keys("Check this!", Keys.BACKSPACE, Keys.ARROW_LEFT, Keys.DELETE, Keys.ESCAPE)
        self.assertEqual(self.js(f"return {STORE}.panel"), "annotate")
        self.assertEqual(self.js(f"return {ANNOTATE}.selected?.id"), square["id"])
        self.js("document.activeElement.blur()")
        self.app.wait_for(f"{ANNOTATE}.lists[{self.doc}].items.some((a) => a.contents === 'Check thi') && "
                          f"{ANNOTATE}.lists[{self.doc}].revision === {ACTIVE}.doc.revision", timeout=20)
        self.assertIn(square["id"], [a["id"] for a in self.annotations()])

    def test_5_signature_placed_at_the_right_edge_is_clamped(self):
        png = write_png(self.home / "sig.png", 300, 100, lambda x, y: 0 if abs(y - 50) < 6 and 20 < x < 280 else 255)
        url = "data:image/png;base64," + base64.b64encode(png.read_bytes()).decode()
        answer = self.app.call("signatures_add", {"kind": "signature", "png": url})
        self.assertIn("ok", answer, answer)
        before = len(self.annotations())
        self.ui.open_panel("sign")
        self.app.wait_for("document.querySelector('[data-sign-section=signature] .sign-tile-pick') !== null")
        self.ui.element("[data-sign-section=signature] .sign-tile-pick").click()
        self.app.wait_for(f"{ANNOTATE}.placing?.kind === 'signature'")
        # The preview follows the pointer at 60 % before the press.
        vx, vy = self.point(0, PAGE_W - 10, 300)
        builder, pointer = self.pointer()
        pointer.move_to_location(int(vx) - 30, int(vy)).move_to_location(int(vx), int(vy))
        builder.perform()
        self.app.wait_for("document.querySelector('.pdf-annot-preview') !== null")
        self.ui.shoot("annotations-signature-preview")
        self.click_page(0, PAGE_W - 10, 300)
        found = self.wait_count(before + 1)
        stamp = next(a for a in found if a["kind"] == "stamp" and a["stamp"] == "Signature")
        rect = stamp["rect"]
        self.assertAlmostEqual(rect["x"] + rect["w"], PAGE_W, delta=0.5)
        self.assertAlmostEqual(rect["w"], 150, delta=0.5)
        self.assertAlmostEqual(rect["h"], 50, delta=0.5)
        self.assertTrue(stamp["image"])
        self.assertIsNone(self.js(f"return {ANNOTATE}.placing"))
        self.ui.shoot("annotations-signature-placed-light")
        self.ui.set_dark(True)
        self.ui.shoot("annotations-signature-placed-dark")
        self.ui.set_dark(False)

        # The saved file draws the signature's stroke inside the page, across the placed rect.
        saved = self.home / "files" / "Signed.pdf"
        answer = self.app.call("pdf_save_as", {"doc": self.doc, "path": str(saved)})
        self.assertIn("ok", answer, answer)
        self.app.js(f"{STORE}.applyState(arguments[0])", answer["ok"])
        prefix = self.home / "signed"
        subprocess.run(["pdftoppm", "-r", "72", "-gray", "-f", "1", "-l", "1", "-singlefile", str(saved), str(prefix)],
                       check=True, timeout=60)
        width, _, pixels = read_pgm(Path(f"{prefix}.pgm"))
        stroke_row = round(rect["y"] + rect["h"] / 2)
        dark = [x for x in range(width) if min(pixels[(stroke_row + dy) * width + x] for dy in (-1, 0, 1)) < 128]
        self.assertTrue(dark, "no stroke drawn")
        self.assertGreaterEqual(min(dark), rect["x"] + 5)
        self.assertGreater(max(dark), rect["x"] + rect["w"] - 20)
        self.ui.open_panel("annotate")

    def test_6_each_tool_in_light_and_dark(self):
        tools = ["select", "highlight", "underline", "strikeout", "note", "ink", "freetext", "square", "circle",
                 "line", "arrow", "stamp", "image"]
        # One of each drawn kind on the second page, made with its own gesture.
        self.tool("note")
        self.click_page(1, 60, 300)
        self.tool("ink")
        self.drag_page(1, (100, 300), (180, 340), steps=12)
        self.tool("circle")
        self.drag_page(1, (220, 280), (320, 350))
        self.tool("arrow")
        self.drag_page(1, (350, 300), (450, 360))
        self.tool("stamp")
        self.ui.element("[data-stamp=Draft]").click()
        self.click_page(1, 200, 450)
        # An image: the open dialog asks for PNG or JPEG files; the image is 160 points wide.
        picture = write_png(self.home / "picture.png", 64, 32, lambda x, y: (x * 4) % 256)
        self.tool("image")
        self.click_page(1, 400, 450)
        request = self.ui.answer_dialog([picture])
        self.assertEqual(request["filters"][0]["extensions"], ["png", "jpg", "jpeg"], request)
        self.app.wait_for(f"{ANNOTATE}.lists[{self.doc}].items.filter((a) => a.page === 1).length >= 7 && "
                          f"{ANNOTATE}.lists[{self.doc}].revision === {ACTIVE}.doc.revision", timeout=30)
        on_page = [a for a in self.annotations() if a["page"] == 1]
        kinds = {a["kind"] for a in on_page}
        self.assertTrue({"note", "ink", "circle", "arrow", "stamp", "highlight"} <= kinds, kinds)
        image = next(a for a in on_page if a["image"])
        self.assertAlmostEqual(image["rect"]["w"], 160, delta=0.5)
        self.assertAlmostEqual(image["rect"]["h"], 80, delta=0.5)
        for dark in (False, True):
            self.ui.set_dark(dark)
            for name in tools:
                self.tool(name)
                self.ui.shoot(f"annotations-tool-{name}-{'dark' if dark else 'light'}")
        self.ui.set_dark(False)

    def test_7_delete_on_another_tab_leaves_this_tab_s_selection_alone(self):
        other = make_text_pdf(self.home / "files" / "Other.pdf", [["Another document"]])
        notes_tab = self.js(f"return {STORE}.active")
        other_tab = None

        def show(tab):
            self.ui.element(f".tab-list [role=tab]:nth-child({self.js(TAB_INDEX, tab) + 1})").click()
            self.app.wait_for(f"{STORE}.active === {tab!r}")
            self.settle()

        def press_delete():
            # The focus is on the tab just clicked or the row just chosen, not in a text field.
            ActionChains(self.app.driver).send_keys(Keys.DELETE).perform()

        # The same keys serve the annotation and the signing panel.
        for panel in ("annotate", "sign"):
            with self.subTest(panel=panel):
                if other_tab is not None:
                    show(notes_tab)
                self.ui.open_panel("annotate")
                self.tool("select")
                target = self.annotations()[0]["id"]
                self.ui.element(f"[data-annot-row='{target}']").click()
                self.app.wait_for(f"{ANNOTATE}.selected?.id === {target!r}")
                self.ui.open_panel(panel)
                notes = self.js(f"return {ACTIVE}.doc")

                if other_tab is None:
                    self.ui.open_document(other)
                    other_tab = self.js(f"return {STORE}.active")
                else:
                    show(other_tab)
                self.assertEqual(self.js(f"return {STORE}.panel"), panel)
                other_doc = self.js(f"return {ACTIVE}.doc")
                press_delete()
                # An annotation command the key started is busy from the key on until it answers.
                self.settle()
                self.app.wait_for(f"{ANNOTATE}.busy === false", timeout=20)
                self.assertIn(target, [a["id"] for a in self.annotations()])
                by_id = {d["id"]: d for d in self.js(f"return {STORE}.tabs.map((t) => t.doc)")}
                self.assertEqual((by_id[notes["id"]]["revision"], by_id[notes["id"]]["dirty"]),
                                 (notes["revision"], notes["dirty"]))
                self.assertEqual(by_id[other_doc["id"]]["revision"], other_doc["revision"])
                # The other tab shows nothing selected, and nothing is.
                self.assertIsNone(self.js(f"return {ANNOTATE}.selected"))
                self.assertIsNone(self.js("return document.querySelector('[data-annot-row][aria-current=true]')"))

                # On its own tab the selection chosen again is deleted by the key.
                show(notes_tab)
                self.ui.open_panel("annotate")
                self.ui.element(f"[data-annot-row='{target}']").click()
                self.app.wait_for(f"{ANNOTATE}.selected?.id === {target!r}")
                self.ui.open_panel(panel)
                count = len(self.annotations())
                press_delete()
                self.assertNotIn(target, [a["id"] for a in self.wait_count(count - 1)])
