"""Comparison-to-view benchmark of the interface: from pressing the compare
panel's start button to the frame that draws the view's first change box,
beside the back end's own comparison time (pdf_compare_start to its "done"
event, called through the same bridge with the same documents and options)
measured in the same run.

Two 200-page documents of dense text, the second with one word changed on
every tenth page, visual comparison on (the panel's default). Runs the real
window under Xvfb through WebKitWebDriver (see bench/run-ui-compare-first-change).
Rounds alternate the two measurements; medians are printed with the load
average before and after.
"""

import os
import statistics
import subprocess
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent.parent / "src" / "shell" / "tests" / "e2e"))
from harness import App, Display, fresh_dir, make_text_pdf  # noqa: E402

RUNS = int(os.environ.get("RUNS", "5"))
PAGES = int(os.environ.get("PAGES", "200"))

# The interface: the view is closed and the old comparison forgotten, then the
# start button is pressed; checked in every frame until a change box is there.
INTERFACE_ROUND = """
const [tabKey, done] = arguments;
document.querySelector('.compare-toolbar .icon-btn:last-child')?.click();
window.compareStore.setState({byTab: {}});
const button = document.querySelector('[data-panel=compare] .btn-primary');
const t0 = performance.now();
button.click();
const check = () => {
  if (document.querySelector('[data-compare-view] .compare-box')) {
    const drawn = performance.now() - t0;
    const canvas = () => document.querySelector('.compare-column[data-side=b] canvas[data-drawn]');
    const image = () => canvas() ? done([drawn, performance.now() - t0]) : requestAnimationFrame(image);
    image();
  } else {
    requestAnimationFrame(check);
  }
};
requestAnimationFrame(check);
"""

BACK_END_ROUND = """
const [a, b, done] = arguments;
const q = window.quorvane;
const t0 = performance.now();
const channel = q.eventChannel((event) => {
  if (event.type === 'done') { channel.close(); done(performance.now() - t0); }
  else if (event.type !== 'progress') { channel.close(); done('job ' + event.type); }
});
q.invoke('pdf_compare_start', {a, b, options: {visual: true}, onEvent: channel}).catch((e) => done(String(e)));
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
        interface, images, back_end = [], [], []
        for _ in range(RUNS):
            back_end.append(app.js_async(BACK_END_ROUND, id_a, id_b))
            drawn, image = app.js_async(INTERFACE_ROUND, key_a)
            interface.append(drawn)
            images.append(image)
    finally:
        app.quit()
        display.stop()
    if any(isinstance(x, str) for x in back_end):
        sys.exit(f"back end failed: {back_end}")
    ui, be = statistics.median(interface), statistics.median(back_end)
    print(f"{PAGES} + {PAGES} pages, visual on, {RUNS} rounds (medians):")
    print(f"  back end pdf_compare_start to done: {be:.0f} ms (runs {', '.join(f'{x:.0f}' for x in back_end)})")
    print(f"  interface Compare to first change drawn: {ui:.0f} ms (runs {', '.join(f'{x:.0f}' for x in interface)})")
    print(f"  interface to that page's image in column B: {statistics.median(images):.0f} ms")
    print(f"  ratio interface / back end: {ui / be:.3f} (goal <= 1.10)")
    print("load after:", uptime())


if __name__ == "__main__":
    main()
