"""Comparison-to-view benchmark of the interface: from pressing the compare
panel's start button to the frame that draws the view's first change box,
beside the back end's own comparison time (pdf_compare_start to its "done"
event, called through the same bridge with the same documents and options)
measured in the same run.

Two 200-page documents of dense text, the second with one word changed on
every tenth page, visual comparison on (the panel's default). Runs the real
window under Xvfb through WebKitWebDriver (see bench/run-ui-compare-first-change).
Each round measures both, in alternating order; medians (and the median of
the rounds' differences) are printed with the load average before and after.
"""

import os
import statistics
import subprocess
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent.parent / "src" / "shell" / "tests" / "e2e"))
from harness import App, Display, fresh_dir, make_text_pdf  # noqa: E402

RUNS = int(os.environ.get("RUNS", "7"))
PAGES = int(os.environ.get("PAGES", "200"))

# The interface: the view is closed and the old comparison forgotten, then the
# start button is pressed; checked in every frame until a change box is there,
# then until the page image of column B is drawn.
INTERFACE_ROUND = """
const [tabKey, done] = arguments;
document.querySelector('.compare-toolbar .icon-btn:last-child')?.click();
window.compareStore.setState({byTab: {}});
let t0 = 0;
let stored = 0;
const unsubscribe = window.compareStore.subscribe((state) => {
  if (state.byTab[tabKey]) { stored = performance.now() - t0; unsubscribe(); }
});
const check = () => {
  if (document.querySelector('[data-compare-view] .compare-box')) {
    const drawn = performance.now() - t0;
    const page = window.compareStore.getState().byTab[tabKey].result.changes[0].pageB;
    const canvas = () => document.querySelector(
      `.compare-column[data-side=b] .compare-page[data-page="${page}"] canvas[data-drawn]`);
    const image = () => canvas() ? done([drawn, performance.now() - t0, stored]) : requestAnimationFrame(image);
    image();
  } else {
    requestAnimationFrame(check);
  }
};
// The viewer that takes the closed view's place draws its pages first, as it
// would have long before a person presses the button.
setTimeout(() => {
  t0 = performance.now();
  document.querySelector('[data-panel=compare] .btn-primary').click();
  requestAnimationFrame(check);
}, 1000);
"""

# The back end alone, on the same screen as the interface's round starts from
# (the view closed, the viewer drawn).
BACK_END_ROUND = """
const [a, b, done] = arguments;
document.querySelector('.compare-toolbar .icon-btn:last-child')?.click();
const q = window.quorvane;
setTimeout(() => {
  const t0 = performance.now();
  const channel = q.eventChannel((event) => {
    if (event.type === 'done') { channel.close(); done(performance.now() - t0); }
    else if (event.type !== 'progress') { channel.close(); done('job ' + event.type); }
  });
  q.invoke('pdf_compare_start', {a, b, options: {visual: true}, onEvent: channel}).catch((e) => done(String(e)));
}, 1000);
"""


def pages(revised):
    out = []
    for page in range(PAGES):
        lines = [f"Page {page + 1} line {line}: alpha beta gamma delta epsilon zeta eta theta iota kappa"
                 for line in range(45)]
        if revised and page % 10 == 3:
            lines[20] = lines[20].replace("gamma", "GAMMA")
        out.append(lines)
    return out


def uptime():
    return subprocess.run(["uptime"], capture_output=True, text=True).stdout.strip()


def main():
    print("load before:", uptime())
    display = Display().start()
    home = fresh_dir("bench", "compare-first-change")
    a = make_text_pdf(home / "files" / "Original.pdf", pages(False))
    b = make_text_pdf(home / "files" / "Revised.pdf", pages(True))
    app = App(display, home).start()
    try:
        store = "window.documentStore.getState()"
        for path in (a, b):
            app.js("window.openPaths([arguments[0]])", str(path))
            app.wait_for(f"{store}.tabs.some((t) => t.doc.path === {str(path)!r})", timeout=60)
        ids = app.js(f"return {store}.tabs.map((t) => [t.key, t.doc.id])")
        (key_a, id_a), (_, id_b) = ids
        app.js(f"{store}.activate(arguments[0]); {store}.openPanel('compare')", key_a)
        app.wait_for("document.querySelector('[data-panel=compare] .btn-primary:not([disabled])') !== null", timeout=30)
        app.driver.set_script_timeout(600)
        app.js_async(BACK_END_ROUND, id_a, id_b)  # warms the engine, the caches and the disk
        interface, images, results, back_end = [], [], [], []
        for run in range(RUNS):
            # Alternating which goes first spreads a drift of the machine's load over both.
            if run % 2 == 0:
                back_end.append(app.js_async(BACK_END_ROUND, id_a, id_b))
            drawn, image, stored = app.js_async(INTERFACE_ROUND, key_a)
            interface.append(drawn)
            images.append(image)
            results.append(stored)
            if run % 2 == 1:
                back_end.append(app.js_async(BACK_END_ROUND, id_a, id_b))
    finally:
        app.quit()
        display.stop()
    if any(isinstance(x, str) for x in back_end):
        sys.exit(f"back end failed: {back_end}")
    ui, be = statistics.median(interface), statistics.median(back_end)
    print(f"{PAGES} + {PAGES} pages, visual on, {RUNS} rounds (medians):")
    print(f"  back end pdf_compare_start to done: {be:.0f} ms (runs {', '.join(f'{x:.0f}' for x in back_end)})")
    print(f"  interface Compare to first change drawn: {ui:.0f} ms (runs {', '.join(f'{x:.0f}' for x in interface)})")
    print(f"  of which to the result in the comparison store: {statistics.median(results):.0f} ms; "
          f"from there to the first change drawn: {statistics.median(d - r for d, r in zip(interface, results)):.0f} ms")
    print(f"  interface to that page's image in column B: {statistics.median(images):.0f} ms")
    added = statistics.median(i - b for i, b in zip(interface, back_end))
    print(f"  ratio interface / back end: {ui / be:.3f} (goal <= 1.10); "
          f"median of the rounds' differences: {added:+.0f} ms ({added / be:+.1%})")
    print("load after:", uptime())


if __name__ == "__main__":
    main()
