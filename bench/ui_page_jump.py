"""Page benchmark of the interface: a page newly jumped to, or newly scrolled
into view, is drawn how long after the back end has rendered it?

Runs the real window under Xvfb through WebKitWebDriver (see
bench/run-ui-page-jump). A 1,000-page book is open in a tab at fit width.
Each round takes a page never shown before and, in the page's own script:
1. the back end's figure: "pdf_render" of that page at the viewer's scale
   on a second copy of the document opened through the bridge (its own
   render cache, so the render is as fresh as the viewer's), call to pixels;
2. the interface's figure: `goToPage` (a jump) or a scroll of the viewer to
   that page, to the animation frame after its canvas holds its pixels
   (`window.viewerProbe`, present only under WebDriver).
It prints the medians of both and of their difference (goal: drawn within
50 ms of the back end's render) with the load average beside them.
"""

import os
import random
import statistics
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent.parent / "src" / "shell" / "tests" / "e2e"))
from harness import App, Display, fresh_dir, make_text_pdf  # noqa: E402

# Under WebDriver the application keeps the web view's compositing (WebKit
# would leave some screenshots unanswered); outside it, a machine without a
# GPU (as under Xvfb) draws without compositing. Measure that window.
NO_GPU_ENV = {"WEBKIT_DISABLE_COMPOSITING_MODE": "1"}

RUNS = int(os.environ.get("RUNS", "15"))

ROUND = """
const [page, how, copy, done] = arguments;
const store = window.documentStore;
const probe = window.viewerProbe;
const q = window.quorvane;
const tab = store.getState().tabs[0];
const scale = Math.max(0.01, Math.round(tab.view.zoom * 96 / 72 * (window.devicePixelRatio || 1) * 1000) / 1000);
const t0 = performance.now();
await q.invoke("pdf_render", {doc: copy, page, scale, tile: null, format: "rgba", ticket: null, priority: "visible"});
const backEnd = performance.now() - t0;
await new Promise((r) => setTimeout(r, 50));
const t1 = performance.now();
if (how === "jump") {
  store.getState().goToPage(tab.key, page);
} else {
  const el = document.querySelector('.viewer');
  const box = document.querySelector('.viewer-content');
  // Each page is one row: its top is at padding + page * (height + gap).
  const pageHeight = (box.scrollHeight - 40 + 12) / tab.doc.pageCount;
  el.scrollTop = 20 + page * pageHeight - el.clientHeight / 2;
}
const check = () => {
  const hit = probe.painted.find((p) => p.doc === tab.doc.id && p.page === page);
  if (hit) done([hit.at - t1, backEnd]); else requestAnimationFrame(check);
};
check();
"""


def main():
    display = Display().start()
    home = fresh_dir("bench", "page-jump")
    pdf = make_text_pdf(home / "files" / "Book.pdf",
                        [[f"Page {n + 1}"] + ["the quick brown fox jumps over the lazy dog " * 2] * 40
                         for n in range(1000)])
    app = App(display, home, env=NO_GPU_ENV).start()
    rounds = {"jump": [], "scroll": []}
    try:
        app.js("window.openPaths([arguments[0]])", str(pdf))
        app.wait_for("window.viewerProbe.painted.length > 0", timeout=60)
        copy = app.call("pdf_open", {"path": str(pdf), "password": None})["ok"]["id"]
        pages = random.Random(3).sample(range(20, 990), 2 * RUNS + 2)
        app.driver.set_script_timeout(60)
        for n, page in enumerate(pages):
            how = "jump" if n % 2 == 0 else "scroll"
            result = app.js_async(ROUND_WRAPPED, page, how, copy)
            if n >= 2:  # the first two warm the caches of the script and the engine
                rounds[how].append(result)
    finally:
        app.quit()
        display.stop()
    load = os.getloadavg()
    print(f"1,000-page book at fit width, {RUNS} pages per kind never shown before (medians; "
          f"load {load[0]:.1f} {load[1]:.1f} {load[2]:.1f}):")
    for how, results in rounds.items():
        ui = statistics.median(r[0] for r in results)
        back = statistics.median(r[1] for r in results)
        late = statistics.median(r[0] - r[1] for r in results)
        print(f"  {how}: page drawn {ui:.1f} ms after the {how}; back end's render of it {back:.1f} ms; "
              f"drawn {late:.1f} ms after the back end's render (goal <= 50 ms)")


ROUND_WRAPPED = ("const __done = arguments[arguments.length - 1];"
                 "(async (...args) => {" + ROUND.replace("const [page, how, copy, done] = arguments;",
                                                           "const [page, how, copy] = args; const done = __done;")
                 + "})(arguments[0], arguments[1], arguments[2]).catch((e) => __done(String(e)));")

if __name__ == "__main__":
    main()
