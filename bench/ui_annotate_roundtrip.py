"""Annotation round trip of the interface: from the pointer release of a
rectangle drawn by a click to the frame that shows the page drawn with it,
beside the back end's own add-and-render time in the same run.

Runs the real window under Xvfb through WebKitWebDriver (see
bench/run-ui-annotate). A page of dense text is open at fit width with the
annotation panel's rectangle tool. Each round:
1. the back end's figure: "pdf_annotate_add" of the same rectangle and
   "pdf_render" of the page at the viewer's scale, on a second copy of the
   document opened through the bridge (its own render cache), call to pixels;
2. the interface's figure: a real click of the pointer on the page (WebDriver
   actions); from the "pointerup" event to the animation frame after the
   page's canvas holds the pixels of the new revision (`window.viewerProbe`,
   present only under WebDriver).
It prints the medians of both and of their difference (goal: the interface
adds at most 50 ms), and of the time until the add's new document state
reached the interface, with the load average beside them. TRACE=1 prints
every round.
"""

import os
import statistics
import sys
from pathlib import Path

from selenium.webdriver.common.actions.action_builder import ActionBuilder

sys.path.insert(0, str(Path(__file__).resolve().parent.parent / "src" / "shell" / "tests" / "e2e"))
from harness import App, Display, fresh_dir, make_text_pdf  # noqa: E402

RUNS = int(os.environ.get("RUNS", "15"))
STORE = "window.documentStore.getState()"

BACK_END = """
const [copy, rect, done] = [arguments[0], arguments[1], arguments[arguments.length - 1]];
const q = window.quorvane;
const tab = window.documentStore.getState().tabs[0];
const zoom = Number(document.querySelector('.viewer').dataset.zoom);
const scale = Math.max(0.01, Math.round(zoom * 96 / 72 * (window.devicePixelRatio || 1) * 1000) / 1000);
const spec = {kind: "square", rect, color: "#e11d48", width: 1.5, opacity: 1};
const t0 = performance.now();
q.invoke("pdf_annotate_add", {doc: copy, page: 0, spec})
  .then(() => q.invoke("pdf_render", {doc: copy, page: 0, scale, tile: null, format: "rgba", ticket: null,
                                        priority: "visible"}))
  .then(() => done(performance.now() - t0), (e) => done(String(e?.code ?? e)));
"""

ARM = """
const tab = window.documentStore.getState().tabs[0];
window.__release = null;
window.__before = tab.doc.revision;
window.__applied = null;
window.addEventListener("pointerup", () => { window.__release = performance.now(); }, {capture: true, once: true});
const stop = window.documentStore.subscribe((s) => {
  if (s.tabs[0].doc.revision > window.__before) { window.__applied = performance.now(); stop(); }
});
const box = document.querySelector('.pdf-page[data-page="0"] .pdf-annot-layer').getBoundingClientRect();
const scale = box.width / tab.doc.pageSizes[0][0];
return [box.left + arguments[0] * scale, box.top + arguments[1] * scale];
"""

DRAWN = """
const done = arguments[arguments.length - 1];
const tab = window.documentStore.getState().tabs[0];
const key = `${tab.doc.id}:0`;
const check = () => {
  const drawn = window.viewerProbe.drawn[key];
  const now = window.documentStore.getState().tabs[0].doc.revision;
  if (window.__release !== null && now > window.__before && drawn && drawn.revision === now) {
    done([drawn.at - window.__release, window.__applied - window.__release]);
  } else {
    requestAnimationFrame(check);
  }
};
check();
"""


def main():
    display = Display().start()
    home = fresh_dir("bench", "annotate-roundtrip")
    pdf = make_text_pdf(home / "files" / "Dense.pdf",
                        [["the quick brown fox jumps over the lazy dog " * 2] * 50])
    app = App(display, home).start()
    ui, back, applied = [], [], []
    try:
        app.js("window.openPaths([arguments[0]])", str(pdf))
        app.wait_for("window.viewerProbe.painted.length > 0", timeout=60)
        app.js(f"{STORE}.openPanel('annotate')")
        app.wait_for("document.querySelector('[data-tool=square]') !== null", timeout=30)
        app.js("document.querySelector('[data-tool=square]').click()")
        copy = app.call("pdf_open", {"path": str(pdf), "password": None})["ok"]["id"]
        app.driver.set_script_timeout(60)
        for n in range(RUNS + 2):
            x, y = 120 + (n % 5) * 90, 150 + (n // 5) * 80
            rect = {"x": x - 40, "y": y - 25, "w": 80, "h": 50}
            back_ms = app.js_async(BACK_END, copy, rect)
            vx, vy = app.js(ARM, x, y)
            builder = ActionBuilder(app.driver)
            builder.pointer_action.move_to_location(int(vx), int(vy)).click()
            builder.perform()
            ui_ms, applied_ms = app.js_async(DRAWN)
            if os.environ.get("TRACE"):  # each round: when the add's state reached the interface, and the page drawn
                print(f"round {n}: drawn {ui_ms:.1f} ms, state applied {applied_ms:.1f} ms, back end {back_ms:.1f} ms")
            if isinstance(back_ms, str):
                raise SystemExit(f"back end failed: {back_ms}")
            if n >= 2:  # the first two warm the caches of the script and the engine
                ui.append(ui_ms)
                back.append(back_ms)
                applied.append(applied_ms)
    finally:
        app.quit()
        display.stop()
    load = os.getloadavg()
    ui_median = statistics.median(ui)
    back_median = statistics.median(back)
    added = statistics.median(u - b for u, b in zip(ui, back))
    print(f"Rectangle by a click on a page of dense text at fit width, {RUNS} rounds (medians; "
          f"load {load[0]:.1f} {load[1]:.1f} {load[2]:.1f}):")
    print(f"  pointer release to page drawn with it: {ui_median:.1f} ms")
    print(f"  of which pointer release to the add's new document state in the interface: "
          f"{statistics.median(applied):.1f} ms")
    print(f"  back end's add and render of the same page: {back_median:.1f} ms")
    print(f"  added by the interface: {added:.1f} ms (goal <= 50 ms: {'met' if added <= 50 else 'missed'}); "
          f"ratio {ui_median / back_median:.2f}x the back end")


if __name__ == "__main__":
    main()
