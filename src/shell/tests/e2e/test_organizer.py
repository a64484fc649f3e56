"""The page organiser in the real window: pages dragged into a new order (in
the back end and in the card images), drags that end outside the grid or
under Escape changing nothing, split by ranges, merge into a new tab, insert
from a PNG, a 1,000-page document drawn only near the view, and screenshots in
light and dark."""

import re
import subprocess
import unittest

from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys

from harness import App, DisplayTestCase, fresh_dir, make_text_pdf, wait_until, write_pdf
from tool_panels import ACTIVE, STORE, Panels, close_documents, fill, literal, texts, write_png

VIEW = "document.querySelector('[data-organize-view]')"
CARD = "[data-org-page='{page}']"

# For each mounted card: its page index, whether its image shows the current
# revision, and the darkest of eight horizontal bands of the image (the
# fixture puts a black bar in band page + 1 of each page).
CARD_BANDS = """
const tab = %s;
return [...document.querySelectorAll('[data-org-page]')].map((card) => {
  const canvas = card.querySelector('canvas');
  const drawn = canvas.dataset.drawn === String(tab.doc.revision);
  let band = -1;
  if (canvas.width > 0) {
    const data = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
    const sums = new Array(8).fill(0);
    for (let y = 0; y < canvas.height; y++) {
      const b = Math.min(7, Math.floor(y * 8 / canvas.height));
      for (let x = 0; x < canvas.width; x++) sums[b] += 255 - data[(y * canvas.width + x) * 4];
    }
    band = sums.indexOf(Math.max(...sums));
  }
  return [Number(card.dataset.orgPage), drawn, band];
}).sort((a, b) => a[0] - b[0]);
""" % ACTIVE


def make_barred_pdf(path, count):
    """Letter pages with the text "Page k" and a black bar across band k + 1 of eight."""
    objects = [b"<</Type/Catalog/Pages 2 0 R>>", None, b"<</Type/Font/Subtype/Type1/BaseFont/Helvetica>>"]
    kids = []
    for page in range(count):
        top = 792 - 99 * (page + 1)
        content = (b"0 0 0 rg 0 %d 612 80 re f BT /F1 12 Tf 72 770 Td (Page %d) Tj ET" % (top - 80, page))
        objects.append(b"<</Length %d>>stream\n" % len(content) + content + b"\nendstream")
        objects.append(b"<</Type/Page/Parent 2 0 R/MediaBox[0 0 612 792]/Resources<</Font<</F1 3 0 R>>>>"
                       b"/Contents %d 0 R>>" % len(objects))
        kids.append(len(objects))
    objects[1] = b"<</Type/Pages/Kids[" + b" ".join(b"%d 0 R" % k for k in kids) + b"]/Count %d>>" % count
    return write_pdf(path, objects)


class OrganizerTest(DisplayTestCase):
    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        home = fresh_dir("homes", "organizer")
        files = home / "files"
        cls.out = home / "out"
        cls.out.mkdir(parents=True)
        cls.five = make_barred_pdf(files / "Five.pdf", 5)
        cls.other = make_text_pdf(files / "Other.pdf", [["Other one"], ["Other two"]])
        cls.book = make_text_pdf(files / "Book.pdf", [[f"Book page {n + 1}"] for n in range(1000)])
        cls.png = write_png(files / "square.png", 200, 100, lambda x, y: (x + y) % 256)
        cls.en = texts("en")
        cls.app = App(cls.display, home).start()
        cls.panels = Panels(cls.app)

    def setUp(self):
        # Each case starts from its files as they are on disk, whatever a case before it left.
        close_documents(self.app)

    # --- helpers -------------------------------------------------------------
    def open_organizer(self, path):
        doc = self.panels.open_document(path)
        if not self.js(f"return {VIEW} !== null"):
            self.button(self.en["organize.title"], scope=".toolbar").click()
        self.app.wait_for(f"{VIEW} !== null")
        return doc

    def close_organizer(self):
        if self.js(f"return {VIEW} !== null"):
            self.button(self.en["common.close"], scope=".organize-toolbar").click()
        self.app.wait_for(f"{VIEW} === null")

    def button(self, label, scope=""):
        return self.app.driver.find_element(By.CSS_SELECTOR, f"{scope} button[aria-label={literal(label)}]")

    def card(self, page):
        return self.app.driver.find_element(By.CSS_SELECTOR, CARD.format(page=page))

    def doc(self):
        return self.js(f"return {ACTIVE}.doc")

    def wait_cards_drawn(self, count):
        self.app.wait_for(f"(() => {{ const r = {ACTIVE}.doc.revision; const c = [...document.querySelectorAll("
                          f"'[data-org-page] canvas')]; return c.length >= {count} && c.slice(0, {count}).every("
                          f"(x) => x.dataset.drawn === String(r)); }})()", timeout=30)

    def back_end_order(self):
        doc = self.doc()
        order = []
        for page in range(doc["pageCount"]):
            text = self.app.call("pdf_page_plain_text", {"doc": doc["id"], "page": page})["ok"]
            order.append(int(re.search(r"Page (\d+)", text).group(1)))
        return order

    def card_order(self):
        """The original page each card shows, read from its image's bar."""
        self.wait_cards_drawn(self.doc()["pageCount"])
        return [band - 1 for _, _, band in self.js(CARD_BANDS)]

    def select(self, *pages):
        self.card(pages[0]).click()
        for page in pages[1:]:
            ActionChains(self.app.driver).key_down(Keys.CONTROL).click(self.card(page)).key_up(Keys.CONTROL).perform()
        self.app.wait_for(f"[...document.querySelectorAll('[data-org-page][aria-selected=true]')]"
                          f".map((c) => Number(c.dataset.orgPage)).join() === {literal(','.join(map(str, pages)))}")

    def selected(self):
        return self.js("return [...document.querySelectorAll('[data-org-page][aria-selected=true]')]"
                       ".map((c) => Number(c.dataset.orgPage))")

    def wait_selected(self, pages):
        """Waits until the cards of exactly these pages show as selected."""
        wait_until(lambda: self.selected() == list(pages), message=f"pages {list(pages)} selected")

    def undo(self):
        """One undo step, once its state is back."""
        revision = self.doc()["revision"]
        self.js(f"{STORE}.undo({STORE}.active)")
        self.app.wait_for(f"{ACTIVE}.doc.revision > {revision}", timeout=30)

    def undo_to(self, revision_before, pages):
        """Undoes until the page count is back (each change is one undo step)."""
        self.undo()
        self.app.wait_for(f"{ACTIVE}.doc.pageCount === {pages} && {ACTIVE}.doc.revision > {revision_before}")

    # --- tests ---------------------------------------------------------------
    def test_a_dragging_pages_2_and_3_before_page_0(self):
        self.open_organizer(self.five)
        self.assertEqual(self.card_order(), [0, 1, 2, 3, 4])
        self.select(2, 3)
        before = self.doc()
        chain = ActionChains(self.app.driver)
        chain.move_to_element(self.card(2)).click_and_hold().move_by_offset(-8, 0)
        chain.move_to_element_with_offset(self.card(0), -40, 0).pause(0.1).release().perform()
        self.app.wait_for(f"{ACTIVE}.doc.revision > {before['revision']}", timeout=30)
        self.assertEqual(self.doc()["undoLabel"], "reorder_pages")
        self.assertEqual(self.back_end_order(), [2, 3, 0, 1, 4])
        self.assertEqual(self.card_order(), [2, 3, 0, 1, 4])
        self.wait_selected([0, 1])
        self.panels.shoot("organize-reordered-light")
        # One undo step brings the old order back, in the cards too.
        self.undo()
        self.assertFalse(self.doc()["canUndo"])
        self.assertEqual(self.card_order(), [0, 1, 2, 3, 4])

    def test_b_a_drag_ending_outside_the_grid_or_under_escape_changes_nothing(self):
        self.open_organizer(self.five)
        revision = self.doc()["revision"]
        toolbar = self.app.driver.find_element(By.CSS_SELECTOR, ".organize-toolbar")
        chain = ActionChains(self.app.driver)
        chain.move_to_element(self.card(4)).click_and_hold().move_by_offset(10, 0)
        chain.move_to_element_with_offset(self.card(0), -40, 0).pause(0.1)
        chain.move_to_element(toolbar).pause(0.1).release().perform()
        self.app.wait_for("document.querySelectorAll('[data-drop]').length === 0")
        chain = ActionChains(self.app.driver)
        chain.move_to_element(self.card(4)).click_and_hold().move_by_offset(10, 0)
        chain.move_to_element_with_offset(self.card(0), -40, 0).pause(0.1)
        chain.send_keys(Keys.ESCAPE).pause(0.1).release().perform()
        self.js("return new Promise((r) => setTimeout(r, 300))")
        self.assertEqual(self.doc()["revision"], revision)
        self.app.wait_for(f"{VIEW}.querySelector('[data-dragging]') === null")
        # A press and release 5 pixels apart is a click: it selects, it moves nothing.
        ActionChains(self.app.driver).move_to_element(self.card(1)).click_and_hold().move_by_offset(5, 0) \
            .release().perform()
        self.wait_selected([1])
        self.assertEqual(self.doc()["revision"], revision)

    def test_c_keyboard_selects_moves_and_deletes_pages(self):
        self.open_organizer(self.five)
        pane = self.app.driver.find_element(By.CSS_SELECTOR, ".organize-pane")
        pane.click()  # the pane itself: clears the selection and takes the focus
        self.wait_selected([])
        self.app.wait_for("document.activeElement === document.querySelector('.organize-pane')")
        before = self.doc()
        ActionChains(self.app.driver).send_keys(Keys.END).key_down(Keys.SHIFT).send_keys(Keys.ARROW_LEFT) \
            .key_up(Keys.SHIFT).perform()
        self.wait_selected([3, 4])
        ActionChains(self.app.driver).key_down(Keys.ALT).send_keys(Keys.ARROW_LEFT).key_up(Keys.ALT).perform()
        self.app.wait_for(f"{ACTIVE}.doc.revision > {before['revision']}")
        self.assertEqual(self.back_end_order(), [0, 1, 3, 4, 2])
        self.wait_selected([2, 3])
        ActionChains(self.app.driver).send_keys(Keys.DELETE).perform()
        self.app.wait_for(f"{ACTIVE}.doc.pageCount === 3")
        self.assertEqual(self.doc()["undoLabel"], "delete_pages")
        # The selection is dropped once the deletion has answered.
        self.wait_selected([])
        # Deleting every page is refused with its own text; nothing changes.
        ActionChains(self.app.driver).key_down(Keys.CONTROL).send_keys("a").key_up(Keys.CONTROL).perform()
        self.wait_selected([0, 1, 2])
        revision = self.doc()["revision"]
        ActionChains(self.app.driver).send_keys(Keys.DELETE).perform()
        self.panels.wait_toast(self.en["organize.errors.allPages"])
        self.assertEqual(self.doc()["revision"], revision)
        self.assertEqual(self.doc()["pageCount"], 3)
        self.wait_selected([0, 1, 2])
        self.undo()
        self.undo()
        self.app.wait_for(f"{ACTIVE}.doc.canUndo === false && {ACTIVE}.doc.pageCount === 5")

    def test_d_split_by_ranges_writes_the_files(self):
        self.open_organizer(self.five)
        self.button(self.en["organize.split"], scope=".organize-toolbar").click()
        self.app.wait_for("document.querySelector('[data-organize-dialog=split]') !== null")
        self.js("document.querySelector('.dialog .select-trigger').click()")
        self.app.driver.find_element(
            By.XPATH, f"//*[@role='menuitemradio'][.//*[text()={literal(self.en['organize.splitRanges'])}]]").click()
        field = self.app.driver.find_element(By.CSS_SELECTOR, f"input[aria-label={literal(self.en['organize.splitRanges'])}]")
        confirm = self.app.driver.find_element(
            By.XPATH, f"//button[normalize-space(.)={literal(self.en['organize.splitConfirm'])}]")
        self.assertFalse(confirm.is_enabled())
        field.send_keys("1-2, 3-5")
        self.panels.shoot("organize-split-light")
        confirm.click()
        folder = self.out / "split"
        folder.mkdir()
        request = self.panels.answer_dialog([folder])
        self.assertTrue(request.get("directory"))
        self.panels.wait_toast(fill(self.en["organize.splitDone_other"], count=2))
        self.assertEqual(sorted(p.name for p in folder.iterdir()), ["Five-1.pdf", "Five-2.pdf"])
        self.app.wait_for("document.querySelector('[role=dialog]') === null")
        # A bad range is refused with its text and the dialog stays.
        self.button(self.en["organize.split"], scope=".organize-toolbar").click()
        self.js("document.querySelector('.dialog .select-trigger').click()")
        self.app.driver.find_element(
            By.XPATH, f"//*[@role='menuitemradio'][.//*[text()={literal(self.en['organize.splitRanges'])}]]").click()
        self.app.driver.find_element(By.CSS_SELECTOR, "input[placeholder='1-3, 4-8, 9']").send_keys("4-9")
        self.app.driver.find_element(
            By.XPATH, f"//button[normalize-space(.)={literal(self.en['organize.splitConfirm'])}]").click()
        self.panels.answer_dialog([folder])
        self.panels.wait_toast(self.en["organize.errors.ranges"])
        self.assertTrue(self.js("return document.querySelector('[data-organize-dialog=split]') !== null"))
        self.app.driver.switch_to.active_element.send_keys(Keys.ESCAPE)
        self.app.wait_for("document.querySelector('[role=dialog]') === null")

    def open_merge_with_other_file(self):
        self.button(self.en["organize.merge"], scope=".organize-toolbar").click()
        self.app.wait_for("document.querySelector('[data-organize-dialog=merge]') !== null")
        merge = self.app.driver.find_element(
            By.XPATH, f"//button[normalize-space(.)={literal(self.en['organize.mergeConfirm'])}]")
        self.assertFalse(merge.is_enabled())  # only the tab's own file so far
        self.app.driver.find_element(
            By.XPATH, f"//button[normalize-space(.)={literal(self.en['organize.addFiles'])}]").click()
        self.panels.answer_dialog([self.other])
        self.app.wait_for("document.querySelectorAll('.merge-row').length === 2")
        return merge

    def test_e_merge_opens_the_result_as_a_new_tab(self):
        self.open_organizer(self.five)
        tabs = self.js(f"return {STORE}.tabs.length")
        self.panels.set_dark(True)
        try:
            self.select(1, 3)
            self.panels.shoot("organize-grid-dark")
            self.open_merge_with_other_file()
            self.panels.shoot("organize-merge-dark")
            self.app.driver.switch_to.active_element.send_keys(Keys.ESCAPE)
            self.app.wait_for("document.querySelector('[role=dialog]') === null")
        finally:
            self.panels.set_dark(False)
        self.panels.shoot("organize-grid-light")
        merge = self.open_merge_with_other_file()
        self.panels.shoot("organize-merge-light")
        merge.click()
        target = self.out / "Together"
        request = self.panels.answer_dialog([target])
        self.assertEqual(request["defaultPath"], "Merged.pdf")
        merged = str(target) + ".pdf"
        self.app.wait_for(f"{ACTIVE}?.doc.path === {literal(merged)}", timeout=30)
        self.assertEqual(self.js(f"return {STORE}.tabs.length"), tabs + 1)
        self.assertEqual(self.doc()["pageCount"], 7)
        self.js(f"{STORE}.closeTab({STORE}.active)")
        self.app.wait_for(f"{STORE}.tabs.length === {tabs}")

    def test_f_insert_from_a_png_adds_a_page_after_the_selection(self):
        self.open_organizer(self.five)
        self.select(0)
        before = self.doc()
        self.button(self.en["organize.insertFile"], scope=".organize-toolbar").click()
        request = self.panels.answer_dialog([self.png])
        self.assertEqual(request["filters"], [{"name": "PDF, PNG, JPG", "extensions": ["pdf", "png", "jpg", "jpeg"]}])
        self.app.wait_for(f"{ACTIVE}.doc.pageCount === 6", timeout=30)
        doc = self.doc()
        self.assertEqual(doc["undoLabel"], "insert_pages")
        self.assertEqual(doc["pageSizes"][1], [150, 75])  # 200 x 100 pixels at 0.75 points each
        self.wait_selected([1])
        self.wait_cards_drawn(6)
        self.panels.shoot("organize-inserted-light")
        self.panels.set_dark(True)
        try:
            self.wait_cards_drawn(6)
            self.panels.shoot("organize-inserted-dark")
        finally:
            self.panels.set_dark(False)
        self.undo_to(before["revision"], 5)

    def confirm(self, label):
        self.app.driver.find_element(By.XPATH, f"//div[@role='dialog']//button[normalize-space(.)={literal(label)}]").click()

    def choose_in_dialog(self, index, label):
        self.js("arguments[0].click()", self.app.driver.find_elements(By.CSS_SELECTOR, ".dialog .select-trigger")[index])
        self.app.wait_for("document.querySelector('.dialog [role=menu]') !== null")
        item = self.app.driver.find_element(By.XPATH, f"//*[@role='menuitemradio'][.//*[text()={literal(label)}]]")
        self.js("arguments[0].click()", item)
        self.app.wait_for("document.querySelector('.dialog [role=menu]') === null")

    def test_h_rotate_crop_page_size_and_blank_page_dialogs(self):
        self.open_organizer(self.five)
        self.app.driver.find_element(By.CSS_SELECTOR, ".organize-pane").click()  # nothing selected
        start = self.doc()
        # Nothing selected: the current page (0) alone turns.
        self.button(self.en["organize.rotateRight"], scope=".organize-toolbar").click()
        self.app.wait_for(f"{ACTIVE}.doc.revision > {start['revision']}")
        self.assertEqual(self.doc()["pageSizes"][:2], [[792, 612], [612, 792]])
        self.select(1, 2)
        # Crop: 10 mm a side by default, sent as 28.3464... points.
        self.button(self.en["organize.crop"], scope=".organize-toolbar").click()
        self.app.wait_for("document.querySelector('[data-organize-dialog=crop]') !== null")
        self.panels.shoot("organize-crop-light")
        revision = self.doc()["revision"]
        self.confirm(self.en["organize.apply"])
        self.app.wait_for(f"{ACTIVE}.doc.revision > {revision} && document.querySelector('[role=dialog]') === null")
        cropped = self.doc()["pageSizes"][1]
        self.assertAlmostEqual(cropped[0], 612 - 2 * 720 / 25.4, places=2)
        self.assertAlmostEqual(cropped[1], 792 - 2 * 720 / 25.4, places=2)
        # Page size: A5 landscape on the selected pages.
        self.button(self.en["organize.resize"], scope=".organize-toolbar").click()
        self.app.wait_for("document.querySelector('[data-organize-dialog=resize]') !== null")
        self.choose_in_dialog(0, "A5")
        self.choose_in_dialog(1, self.en["organize.landscape"])
        self.confirm(self.en["organize.apply"])
        self.app.wait_for("document.querySelector('[role=dialog]') === null")
        self.assertEqual(self.doc()["pageSizes"][1:3], [[595, 420], [595, 420]])
        # Blank page "Same as page": the first target's size, inserted after the selection and selected.
        self.button(self.en["organize.insertBlank"], scope=".organize-toolbar").click()
        self.app.wait_for("document.querySelector('[data-organize-dialog=blank]') !== null")
        self.confirm(self.en["organize.apply"])
        self.app.wait_for(f"{ACTIVE}.doc.pageCount === 6 && document.querySelector('[role=dialog]') === null")
        self.assertEqual(self.doc()["pageSizes"][3], [595, 420])
        self.assertEqual(self.doc()["undoLabel"], "insert_blank_page")
        self.wait_selected([3])
        # Four changes (rotation, crop, page size, blank page), four undo steps.
        for _ in range(4):
            self.undo()
        self.assertEqual(self.doc()["pageCount"], 5)
        self.assertFalse(self.doc()["canUndo"])
        self.assertEqual(self.doc()["pageSizes"], [[612, 792]] * 5)

    def test_f3_extract_writes_the_selected_pages(self):
        self.open_organizer(self.five)
        self.select(1, 3)
        revision = self.doc()["revision"]
        self.button(self.en["organize.extract"], scope=".organize-toolbar").click()
        target = self.out / "Pieces"
        request = self.panels.answer_dialog([target])
        self.assertEqual(request["defaultPath"], "Five-extract.pdf")
        self.panels.wait_toast(fill(self.en["organize.extracted"], name="Pieces.pdf"))
        pages = subprocess.run(["qpdf", "--show-npages", str(target) + ".pdf"], capture_output=True, text=True)
        self.assertEqual(pages.stdout.strip(), "2")
        self.assertEqual(self.doc()["revision"], revision)  # the document itself does not change

    def test_g_a_thousand_pages_draw_only_near_the_view(self):
        self.close_organizer()
        self.open_organizer(self.book)
        self.wait_cards_drawn(8)
        pane = self.js("const p = document.querySelector('.organize-pane'); return [p.scrollTop, p.clientHeight]")
        ys = self.js("return [...document.querySelectorAll('[data-org-page]')].map((c) => c.offsetTop)")
        self.assertLess(len(ys), 120)
        self.assertLessEqual(max(ys), pane[0] + pane[1] + 400)
        self.panels.shoot("organize-thousand-light")
        # A drag held at the pane's bottom edge scrolls the grid; Escape then drops nothing.
        revision = self.doc()["revision"]
        pane_el = self.app.driver.find_element(By.CSS_SELECTOR, ".organize-pane")
        chain = ActionChains(self.app.driver)
        chain.move_to_element(self.card(0)).click_and_hold().move_by_offset(0, 10)
        chain.move_to_element_with_offset(pane_el, 0, pane_el.size["height"] // 2 - 6).pause(1.0)
        chain.send_keys(Keys.ESCAPE).release().perform()
        self.assertGreater(self.js("return document.querySelector('.organize-pane').scrollTop"), 100)
        self.assertEqual(self.doc()["revision"], revision)
        # Far down the book, the first cards are gone and the ones in view are drawn.
        self.js("document.querySelector('.organize-pane').scrollTop = 40000")
        self.app.wait_for("(() => { const p = document.querySelector('.organize-pane'); const c = "
                          "[...document.querySelectorAll('[data-org-page]')]; return c.length > 0 && c.every((x) => "
                          "x.offsetTop + x.offsetHeight >= p.scrollTop - 424 && x.offsetTop <= p.scrollTop + "
                          "p.clientHeight + 424); })()")
        self.app.wait_for("(() => { const p = document.querySelector('.organize-pane'); return [...document."
                          "querySelectorAll('[data-org-page]')].filter((x) => x.offsetTop >= p.scrollTop && "
                          "x.offsetTop + 100 < p.scrollTop + p.clientHeight).every((x) => x.querySelector('canvas')"
                          ".dataset.drawn !== undefined); })()", timeout=30)
        self.assertIsNone(self.js("return document.querySelector(\"[data-org-page='0']\")"))
        # A double click opens that page in the viewer.
        first = self.js("return Math.min(...[...document.querySelectorAll('[data-org-page]')].filter((x) => "
                        "x.offsetTop >= document.querySelector('.organize-pane').scrollTop).map((x) => "
                        "Number(x.dataset.orgPage)))")
        ActionChains(self.app.driver).double_click(self.card(first)).perform()
        self.app.wait_for(f"{VIEW} === null && {ACTIVE}.view.page === {first}")


if __name__ == "__main__":
    unittest.main()
