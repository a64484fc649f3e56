"""Open-to-first-page benchmark of the interface: from the interface's open
call to the frame in which page 1's canvas holds its pixels, beside the back
end's own open-to-pixels time (pdf_open, then pdf_render of page 1 at the same
scale, called through the same bridge) measured in the same run.

Runs the real window under Xvfb through WebKitWebDriver (see
bench/run-ui-open-first-page). Each round opens the 1,000-page document in a
tab, waits for page 1, closes the tab, then opens and renders it through the
bridge alone; the page times both with performance.now().
"""

import os
import statistics
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent.parent / "src" / "shell" / "tests" / "e2e"))
from harness import App, Display, fresh_dir, make_text_pdf  # noqa: E402

RUNS = int(os.environ.get("RUNS", "7"))
# NO_GPU=1: the window as a machine without a GPU draws it, without compositing (see
# bench/ui_page_jump.py); under WebDriver the application keeps compositing otherwise.
ENV = {"WEBKIT_DISABLE_COMPOSITING_MODE": "1"} if os.environ.get("NO_GPU") == "1" else {}

ROUND = """
const [path, done] = arguments;
const store = window.documentStore;
const painted = window.viewerProbe.painted;
const t0 = performance.now();
window.openPaths([path]);
const waitPainted = () => new Promise((resolve) => {
  const check = () => {
    const tab = store.getState().tabs.find((t) => t.doc.path === path);
    const hit = tab && painted.find((p) => p.doc === tab.doc.id && p.page === 0);
    if (hit) resolve([tab, hit.at]); else requestAnimationFrame(check);
  };
  check();
});
waitPainted().then(async ([tab, at]) => {
  const ui = at - t0;
  const scale = Math.max(0.01, Math.round(tab.view.zoom * 96 / 72 * (window.devicePixelRatio || 1) * 1000) / 1000);
  const others = painted.filter((p) => p.doc === tab.doc.id && p.page > 3).length;
  await store.getState().closeTab(tab.key);
  const q = window.quorvane;
  const t1 = performance.now();
  const state = await q.invoke("pdf_open", {path, password: null});
  await q.invoke("pdf_render", {doc: state.id, page: 0, scale: scale + 0.001, tile: null, format: "rgba",
                                ticket: null, priority: "visible"});
  const backEnd = performance.now() - t1;
  await q.invoke("pdf_close", {doc: state.id});
  done([ui, backEnd, others]);
}, (error) => done(String(error)));
"""


def main():
    display = Display().start()
    home = fresh_dir("bench", "open-first-page")
    pdf = make_text_pdf(home / "files" / "Thousand.pdf", [[f"Page {n + 1}"] for n in range(1000)])
    app = App(display, home, env=ENV).start()
    try:
        app.js_async(ROUND, str(pdf))  # warms the engine, the caches and the disk
        rounds = [app.js_async(ROUND, str(pdf)) for _ in range(RUNS)]
    finally:
        app.quit()
        display.stop()
    ui = [r[0] for r in rounds]
    back = [r[1] for r in rounds]
    extra = [r[0] - r[1] for r in rounds]
    mode = "without compositing" if ENV else "compositing"
    print(f"1,000 pages, {RUNS} rounds, {mode} (medians; load {os.getloadavg()[0]:.1f}): interface open call to page 1 drawn {statistics.median(ui):.1f} ms; "
          f"back end pdf_open + pdf_render {statistics.median(back):.1f} ms; "
          f"interface adds {statistics.median(extra):.1f} ms (goal <= 30 ms)")
    print(f"pages beyond the first screen drawn before page 1 was shown: {max(r[2] for r in rounds)}")


if __name__ == "__main__":
    main()
