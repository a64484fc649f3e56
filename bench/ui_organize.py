"""Page organiser benchmark: how long from toggling the organiser to its first
screen of cards drawn, and from a drop to the reordered grid, on a 1,000-page
book? Each beside the back end's own figure in the same run.

Runs the real window under Xvfb through WebKitWebDriver (see
bench/run-ui-organize). Each round, in the page's own script:
1. a fresh revision of the book (page 999 turned by 360 degrees, which changes
   nothing on screen), so that no card image is cached in the interface or
   the back end;
2. first screen: toggling the view to the animation frame in which every card
   that intersects the visible part of the grid shows its image for that
   revision (`window.viewerProbe`, present only under WebDriver). Back end:
   "pdf_render" of the same pages at the card scale and priority on a second
   copy of the book (its own render cache, made fresh the same way), all sent
   at once, to the last page's pixels;
3. reorder: a drag of page 5 onto the left half of page 0 (pointer events
   dispatched on the cards), from the release to the frame in which every
   visible card shows its page of the new order (the grid shows it before the
   back end answers; the times to the answer applied and to the new revision
   drawn are printed beside it). Back end: "pdf_pages_reorder" with the
   same order on the copy, call to answer.
It prints the medians with the load average (goals: first screen within 300 ms,
a reorder reflected within 150 ms).
"""

import os
import statistics
import subprocess
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent.parent / "src" / "shell" / "tests" / "e2e"))
from harness import App, Display, fresh_dir, make_text_pdf  # noqa: E402

RUNS = int(os.environ.get("RUNS", "9"))

PRELUDE = """
const done = arguments[arguments.length - 1];
const [copy] = arguments;
const store = window.documentStore;
const q = window.quorvane;
const tab = () => store.getState().tabs[0];
const frame = () => new Promise((r) => requestAnimationFrame(r));
const visibleCards = () => {
  const pane = document.querySelector('.organize-pane');
  if (!pane) return [];
  const box = pane.getBoundingClientRect();
  return [...document.querySelectorAll('[data-org-page]')].filter((c) => {
    const r = c.getBoundingClientRect();
    return r.bottom > box.top && r.top < box.bottom;
  });
};
const allDrawn = (revision) => {
  const cards = visibleCards();
  return cards.length > 0 && cards.every((c) => c.querySelector('canvas').dataset.drawn === String(revision));
};
const untilDrawn = async (revision) => {
  for (;;) {
    await frame();
    if (allDrawn(revision)) return performance.now();
  }
};
const fresh = async (doc) => {
  const state = await q.invoke("pdf_pages_rotate", {doc, pages: [999], degrees: 360});
  if (doc === tab().doc.id) store.getState().applyState(state);
};
"""

FIRST_SCREEN = PRELUDE + """
(async () => {
  const views = window.__qvViewStore;
  if (document.querySelector('[data-organize-view]')) document.querySelector('.toolbar button[aria-label="Organize pages"]').click();
  await frame();
  await fresh(tab().doc.id);
  await fresh(copy);
  await new Promise((r) => setTimeout(r, 100));
  const revision = tab().doc.revision;
  const t0 = performance.now();
  document.querySelector('.toolbar button[aria-label="Organize pages"]').click();
  const t1 = await untilDrawn(revision);
  const pages = visibleCards().map((c) => Number(c.dataset.orgPage));
  const sizes = tab().doc.pageSizes;
  const b0 = performance.now();
  let ticket = 1e9;
  await Promise.all(pages.map((page) => q.invoke("pdf_render", {
    doc: copy, page, scale: Math.max(0.02, Math.round(150 * (window.devicePixelRatio || 1) / sizes[page][0] * 1000) / 1000),
    tile: null, format: "rgba", ticket: ++ticket, priority: "prefetch"})));
  const b1 = performance.now();
  return [t1 - t0, b1 - b0, pages.length];
})().then(done, (e) => done(String(e)));
"""

REORDER = PRELUDE + """
(async () => {
  const card = (page) => document.querySelector(`[data-org-page='${page}']`);
  const at = (el, fx) => {
    const r = el.getBoundingClientRect();
    return {clientX: r.left + r.width * fx, clientY: r.top + r.height / 3, bubbles: true, button: 0, buttons: 1,
            pointerId: 1, isPrimary: true};
  };
  await untilDrawn(tab().doc.revision);
  const from = card(5), to = card(0);
  const start = at(from, 0.5);
  from.dispatchEvent(new PointerEvent("pointerdown", start));
  window.dispatchEvent(new PointerEvent("pointermove", {...start, clientX: start.clientX - 20}));
  const end = at(to, 0.25);
  window.dispatchEvent(new PointerEvent("pointermove", end));
  await frame();
  const before = tab().doc.revision;
  const order = [5, 0, 1, 2, 3, 4, ...Array.from({length: 994}, (_, i) => i + 6)];
  // A card shows the new order when it draws old page order[i] of the old
  // revision, or its own page of the new revision.
  const showsNewOrder = () => {
    const cards = visibleCards();
    return cards.length > 0 && cards.every((c) => {
      const canvas = c.querySelector('canvas');
      const page = Number(c.dataset.orgPage), revision = Number(canvas.dataset.drawn), shows = Number(canvas.dataset.shows);
      return revision === before ? shows === order[page] : revision === tab().doc.revision && shows === page;
    });
  };
  const t0 = performance.now();
  window.dispatchEvent(new PointerEvent("pointerup", {...end, buttons: 0}));
  let reflected = 0, applied = 0;
  for (;;) {
    await frame();
    if (!reflected && showsNewOrder()) reflected = performance.now();
    if (!applied && tab().doc.revision !== before) applied = performance.now();
    if (reflected && applied && allDrawn(tab().doc.revision)) break;
  }
  const t1 = performance.now();
  const b0 = performance.now();
  await q.invoke("pdf_pages_reorder", {doc: copy, order});
  const b1 = performance.now();
  return [reflected - t0, b1 - b0, applied - t0, t1 - t0];
})().then(done, (e) => done(String(e)));
"""


def main():
    display = Display().start()
    home = fresh_dir("bench", "organize")
    pdf = make_text_pdf(home / "files" / "Book.pdf",
                        [[f"Page {n + 1}"] + ["the quick brown fox jumps over the lazy dog " * 2] * 40
                         for n in range(1000)])
    app = App(display, home).start()
    first, reorder = [], []
    try:
        app.js("window.openPaths([arguments[0]])", str(pdf))
        app.wait_for("window.documentStore.getState().tabs.length === 1", timeout=60)
        app.js("window.documentStore.setState({sidebar: null})")
        copy = app.call("pdf_open", {"path": str(pdf), "password": None})["ok"]["id"]
        app.driver.set_script_timeout(120)
        for n in range(RUNS + 1):
            result = app.js_async(FIRST_SCREEN, copy)
            if isinstance(result, str):
                raise RuntimeError(result)
            if n > 0:  # the first round warms the script and the engine
                first.append(result)
        for n in range(RUNS + 1):
            result = app.js_async(REORDER, copy)
            if isinstance(result, str):
                raise RuntimeError(result)
            if n > 0:
                reorder.append(result)
    finally:
        app.quit()
        display.stop()
    uptime = subprocess.run(["uptime"], capture_output=True, text=True).stdout.strip()
    med = lambda rows, i: statistics.median(r[i] for r in rows)  # noqa: E731
    print(f"1,000-page book, {RUNS} rounds each, medians; {uptime}")
    print(f"  first screen: {first[0][2]} cards drawn {med(first, 0):.1f} ms after the toggle (goal <= 300 ms); "
          f"back end's render of the same cards {med(first, 1):.1f} ms; ratio {med(first, 0) / med(first, 1):.2f}")
    print(f"  reorder of one page: grid reflected {med(reorder, 0):.1f} ms after the drop (goal <= 150 ms); "
          f"back end's \"pdf_pages_reorder\" {med(reorder, 1):.1f} ms; ratio {med(reorder, 0) / med(reorder, 1):.2f} "
          f"(the back end's answer applied after {med(reorder, 2):.1f} ms, its revision drawn after "
          f"{med(reorder, 3):.1f} ms)")


if __name__ == "__main__":
    main()
