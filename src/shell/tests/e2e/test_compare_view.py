"""The comparison panel and view on the real window: two versions of a
document open side by side with every difference boxed in its kind's
colour; next and previous visit every change and bring both columns to it;
the report is written with the interface's labels and opens as a tab; a
comparison of two 200-page documents shows its progress, stops on cancel,
and once done keeps the two columns aligned while either one scrolls."""

import json
import subprocess
import unittest

from selenium.webdriver.common.keys import Keys

from harness import App, DisplayTestCase, fresh_dir, make_text_pdf
from tool_panels import ACTIVE, SETTLE, STORE, Panels, literal

COMPARISONS = "window.compareStore.getState().byTab"
VIEW = "document.querySelector('[data-compare-view]:not([data-compare-view=empty])')"
COLUMN = "document.querySelector('.compare-column[data-side={}]')"
KIND_RGB = {
    "changed": "rgb(10, 102, 255)", "added": "rgb(31, 157, 85)", "deleted": "rgb(215, 0, 21)",
    "pageAdded": "rgb(31, 157, 85)", "pageDeleted": "rgb(215, 0, 21)", "visual": "rgb(245, 158, 11)",
}

ORIGINAL = [
    ["Quarterly report", "Revenue grew by ten percent this quarter.", "The team shipped two releases."],
    ["Outlook", "We expect steady growth next year.", "Hiring continues in all offices."],
    ["Appendix", "Figures are unaudited."],
]
REVISED = [
    ["Quarterly report", "Revenue grew by twelve percent this quarter."],
    ["Outlook", "We expect steady growth next year.", "Hiring continues in all offices.", "A new office opens in spring."],
    ["Appendix", "Figures are unaudited."],
]


def long_pages(revised):
    pages = []
    for page in range(200):
        lines = [f"Page {page + 1} line {line}: alpha beta gamma delta epsilon zeta eta theta iota kappa"
                 for line in range(45)]
        if revised and page % 10 == 3:
            lines[12] = lines[12].replace("gamma", "GAMMA")
        pages.append(lines)
    return pages


class CompareViewTest(DisplayTestCase):
    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.home = fresh_dir("homes", "compare-view")
        cls.files = cls.home / "files"
        cls.original = make_text_pdf(cls.files / "Original.pdf", ORIGINAL)
        cls.revised = make_text_pdf(cls.files / "Revised.pdf", REVISED)
        cls.long_a = make_text_pdf(cls.files / "Long original.pdf", long_pages(False))
        cls.long_b = make_text_pdf(cls.files / "Long revised.pdf", long_pages(True))
        cls.app = App(cls.display, cls.home).start()
        cls.ui = Panels(cls.app)

    def open_pair(self, a, b):
        """Opens both documents and makes a's tab the active one; answers a's tab key."""
        key = self.ui.open_document(a)["id"]
        self.ui.open_document(b)
        self.js(f"{STORE}.activate(arguments[0])", str(key))
        self.app.wait_for(f"{ACTIVE}?.doc.path === {json.dumps(str(a))}")
        return str(key)

    def click(self, css):
        self.js("arguments[0].click()", self.ui.element(css))

    def button(self, label):
        return f".compare-toolbar button[aria-label={literal(label)}]"

    def current_in_sight(self):
        """For each column, whether the current change's boxes on that side stand inside the column's view."""
        return self.js("""
            const out = {};
            for (const side of ['a', 'b']) {
              const column = document.querySelector(`.compare-column[data-side=${side}]`);
              const boxes = [...column.querySelectorAll('.compare-box[data-current]')];
              if (boxes.length === 0) continue;
              const view = column.getBoundingClientRect();
              out[side] = boxes.every((box) => {
                const r = box.getBoundingClientRect();
                return r.top >= view.top && r.bottom <= view.bottom;
              });
            }
            return out;""")

    def test_a_two_versions_side_by_side_with_navigation_and_report(self):
        ui, app = self.ui, self.app
        key = self.open_pair(self.original, self.revised)
        ui.open_panel("compare")
        ui.press_primary("compare")
        app.wait_for(f"{VIEW} !== null && document.querySelector('.compare-box') !== null", timeout=60)
        app.wait_for("document.querySelector('.compare-column[data-side=b] canvas[data-drawn]') !== null", timeout=30)
        comparison = self.js(f"return {COMPARISONS}[arguments[0]]", key)
        changes = comparison["result"]["changes"]
        kinds = {c["kind"] for c in changes}
        self.assertTrue({"changed", "added", "deleted"} <= kinds, kinds)
        self.assertEqual(comparison["current"], 0)

        # Every box has its kind's colour, and every change with areas has boxes on its sides.
        boxes = self.js("return [...document.querySelectorAll('.compare-box')].map((b) => "
                        "[b.closest('.compare-column').dataset.side, Number(b.dataset.change), b.dataset.kind, "
                        "getComputedStyle(b).borderTopColor])")
        for side, index, kind, colour in boxes:
            self.assertEqual(colour, KIND_RGB[kind], (side, index, kind))
        expected = {(side, i) for i, c in enumerate(changes) for side in "ab" if c["rects" + side.upper()]}
        self.assertEqual({(side, index) for side, index, _, _ in boxes}, expected)
        # The summary names each kind with its count.
        summary = self.js("return Object.fromEntries([...document.querySelectorAll('[data-kind-count]')]"
                          ".map((e) => [e.dataset.kindCount, Number(e.textContent)]))")
        self.assertEqual(summary, {k: sum(c["kind"] == k for c in changes) for k in kinds})
        ui.shoot("compare-view-light")
        ui.set_dark(True)
        ui.shoot("compare-view-dark")
        ui.set_dark(False)

        # Next visits every change in turn and wraps; previous walks back. Both sides show the change.
        n = len(changes)
        counter = "document.querySelector('[data-compare-counter]').textContent"
        self.assertEqual(self.js(f"return {counter}"), f"1 / {n}")
        visited = []
        for step in range(n + 1):
            self.click(self.button("Next difference"))
            app.wait_for(f"{counter} === {json.dumps(f'{(step + 1) % n + 1} / {n}')}")
            self.js(SETTLE)
            visited.append(self.js(f"return {COMPARISONS}[arguments[0]].current", key))
            self.assertNotIn(False, self.current_in_sight().values(), f"change {visited[-1]} out of sight")
            self.assertEqual(self.js("return document.querySelector('.compare-item[aria-current=true]').dataset.change"),
                             str(visited[-1]))
        self.assertEqual(visited, [(i + 1) % n for i in range(n + 1)])
        backwards = []
        for _ in range(n):
            self.click(self.button("Previous difference"))
            self.js(SETTLE)
            backwards.append(self.js(f"return {COMPARISONS}[arguments[0]].current", key))
        self.assertEqual(backwards, [(visited[-1] - 1 - i) % n for i in range(n)])

        # From the keyboard: Enter on an entry of the list goes to that change.
        entry = ui.element(f".compare-item[data-change='{n - 1}']")
        self.js("arguments[0].focus()", entry)
        entry.send_keys(Keys.ENTER)
        app.wait_for(f"{COMPARISONS}[{json.dumps(key)}].current === {n - 1}")

        # The overlay lays the pixel differences over the revised pages.
        self.click(self.button("Overlay pixel differences"))
        app.wait_for("document.querySelector('.compare-column[data-side=b] canvas[data-overlay]')?.width > 0",
                     timeout=30)
        self.assertEqual(self.js(f"return document.querySelector({literal(self.button('Overlay pixel differences'))})"
                                 ".getAttribute('aria-pressed')"), "true")
        self.assertIsNone(self.js("return document.querySelector('.compare-column[data-side=a] canvas[data-overlay]')"))

        # The report: proposed beside the original, ".pdf" added to the typed name, opened as a tab.
        self.click(self.button("Export report"))
        request = ui.answer_dialog([self.files / "Changes"])
        self.assertEqual((request["save"], request["defaultPath"]), (True, str(self.files / "Original-comparison.pdf")))
        report = self.files / "Changes.pdf"
        app.wait_for(f"{ACTIVE}?.doc.path === {json.dumps(str(report))}", timeout=60)
        text = subprocess.run(["pdftotext", str(report), "-"], capture_output=True, text=True, check=True).stdout
        self.assertIn("Comparison report", text)
        self.assertIn(f"{n} differences", text)
        self.assertRegex(text, r"Original\s+Original\.pdf")

        # Back on the original's tab the comparison is still there.
        self.js(f"{STORE}.activate(arguments[0])", key)
        app.wait_for(f"{VIEW} !== null")
        ui.open_panel("compare")
        ui.shoot("compare-panel-light")
        ui.set_dark(True)
        ui.shoot("compare-panel-dark")
        ui.set_dark(False)

        # With the revised document closed the view offers only its close button, which closes it.
        revised_key = self.js(f"return {STORE}.tabs.find((t) => t.doc.name === 'Revised.pdf').key")
        self.js(f"{STORE}.closeTab(arguments[0])", revised_key)
        app.wait_for("document.querySelector('[data-compare-view=empty] button') !== null")
        self.click("[data-compare-view=empty] button")
        app.wait_for("document.querySelector('[data-compare-view]') === null")
        self.assertIsNotNone(self.js(f"return {COMPARISONS}[arguments[0]] ?? null", key))

    def test_b_two_long_documents_progress_cancel_and_aligned_scrolling(self):
        ui, app = self.ui, self.app
        key = self.open_pair(self.long_a, self.long_b)
        ui.open_panel("compare")
        # "Open file" with a document that is already open picks its tab and keeps this tab active.
        self.js("[...document.querySelectorAll('[data-panel=compare] button')]"
                ".find((b) => b.textContent === 'Open file').click()")
        request = ui.answer_dialog([self.long_b])
        self.assertEqual(request["filters"], [{"name": "PDF", "extensions": ["pdf"]}])
        app.wait_for("document.querySelector('[data-panel=compare] .select-trigger-text')?.textContent"
                     " === 'Long revised.pdf'")
        self.assertEqual(self.js(f"return {STORE}.active"), key)
        self.assertEqual(self.js(f"return {STORE}.tabs.filter((t) => t.doc.name === 'Long revised.pdf').length"), 1)
        cancel_ready = "document.querySelector('[data-panel=compare] .job-progress button:not([disabled])')"

        # Cancel while the job runs: the progress row shows the job's steps and goes on cancel; no
        # comparison is kept and no view opens.
        ui.press_primary("compare")
        progress = app.js_async("""
            const done = arguments[0];
            const check = () => {
              // Once the job's id (the cancel button) and its first progress (the total) are known.
              const cancel = document.querySelector('[data-panel=compare] .job-progress button:not([disabled])');
              const bar = document.querySelector('[data-panel=compare] .job-progress [role=progressbar]');
              // Polled on a timer, not on animation frames: a loaded machine's web view draws a
              // frame only every second or two, and the job could end between two of them.
              if (!cancel || bar.getAttribute('aria-valuemax') === '1') return setTimeout(check, 5);
              cancel.click();
              done([Number(bar.getAttribute('aria-valuenow')), Number(bar.getAttribute('aria-valuemax'))]);
            };
            check();""")
        self.assertEqual(progress[1], 200 + 200 + 200)  # both documents' pages, then each pair's images
        self.assertLess(progress[0], progress[1])
        app.wait_for("document.querySelector('[data-panel=compare] .job-progress') === null", timeout=60)
        self.assertIsNone(self.js(f"return {COMPARISONS}[arguments[0]] ?? null", key))
        self.assertIsNone(self.js("return " + VIEW))

        # Run to the end, then scroll each column: the other follows, page for page.
        ui.press_primary("compare")
        app.wait_for(f"{VIEW} !== null", timeout=300)
        result = self.js(f"return {COMPARISONS}[arguments[0]].result", key)
        self.assertEqual(result["pairs"], [[i, i] for i in range(200)])
        self.assertEqual(len([c for c in result["changes"] if c["kind"] == "changed"]), 20)
        column_a = COLUMN.format("a")
        end = self.js(f"return {column_a}.scrollHeight - {column_a}.clientHeight")
        for side, other, top in [("a", "b", round(end * 0.8)), ("b", "a", round(end * 0.3)), ("a", "b", 250)]:
            self.js(f"{COLUMN.format(side)}.scrollTop = arguments[0]", top)
            app.wait_for(f"Math.abs({COLUMN.format(other)}.scrollTop - {COLUMN.format(side)}.scrollTop) <= 2",
                         timeout=5)
            self.js(SETTLE)
            self.assertLessEqual(abs(self.js(f"return {COLUMN.format(side)}.scrollTop") - top), 1)
        ui.shoot("compare-long-aligned")

        # Going to a change far down brings both columns to it.
        self.js("document.querySelector('.compare-item[data-change=\"15\"]').click()")
        self.js(SETTLE)
        self.js(SETTLE)
        self.assertEqual(self.current_in_sight(), {"a": True, "b": True})


if __name__ == "__main__":
    unittest.main()
