"""Memory benchmark of the interface: the web process's resident size after
each of four cycles of opening a 1,000-page book, reading in it (jumps
through the book, the thumbnails, a search with thousands of hits) and
closing it, with nothing open at the end of each cycle.

Runs the real window under Xvfb through WebKitWebDriver (see
bench/run-ui-memory). The resident size is VmRSS of every WebKitWebProcess
below the application's process, read from /proc once the page has been idle
for a moment after the close. The interface's own page caches are read too:
they hold nothing of a closed document.
"""

import os
import sys
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent.parent / "src" / "shell" / "tests" / "e2e"))
from harness import APP, App, Display, fresh_dir, make_text_pdf  # noqa: E402

# Under WebDriver the application keeps the web view's compositing (WebKit
# would leave some screenshots unanswered); outside it, a machine without a
# GPU (as under Xvfb) draws without compositing. Measure that window.
NO_GPU_ENV = {"WEBKIT_DISABLE_COMPOSITING_MODE": "1"}

CYCLES = int(os.environ.get("CYCLES", "4"))
IDLE_S = float(os.environ.get("IDLE_S", "3"))
STORE = "window.documentStore.getState()"
WORDS = "the quick brown fox jumps over the lazy dog while a needle waits in the hay".split()


def book_lines(pages):
    return [[f"Page {n + 1}: " + " ".join(WORDS[(n + i + k) % len(WORDS)] for k in range(9)) for i in range(40)]
            for n in range(pages)]


def descendants(pid):
    children = {}
    for entry in Path("/proc").iterdir():
        if entry.name.isdigit():
            try:
                parent = int((entry / "stat").read_text().rsplit(")", 1)[1].split()[1])
            except (OSError, ValueError, IndexError):
                continue
            children.setdefault(parent, []).append(int(entry.name))
    found, todo = [], [pid]
    while todo:
        for child in children.get(todo.pop(), []):
            found.append(child)
            todo.append(child)
    return found


def web_process_rss_mb(service_pid):
    total = 0
    for pid in descendants(service_pid):
        try:
            status = Path(f"/proc/{pid}/status").read_text()
        except OSError:
            continue
        name = next(line.split()[1] for line in status.splitlines() if line.startswith("Name:"))
        if name.startswith("WebKitWebProces"):
            total += int(next(line.split()[1] for line in status.splitlines() if line.startswith("VmRSS:")))
    return total / 1024


def cycle(app, pdf):
    app.js("window.openPaths([arguments[0]])", str(pdf))
    app.wait_for(f"{STORE}.tabs.length === 1 && window.viewerProbe.painted.length > 0", timeout=60)
    app.js(f"{STORE}.toggleSidebar('thumbnails'); if ({STORE}.sidebar !== 'thumbnails') {STORE}.toggleSidebar('thumbnails')")
    for page in (50, 200, 400, 600, 800, 999, 500, 10):
        app.js(f"{STORE}.goToPage({STORE}.active, arguments[0])", page)
        app.wait_for(f"document.querySelector('.pdf-page[data-page=\"{page}\"] canvas.pdf-base')?.style.opacity === '1'",
                     timeout=30)
    app.js(f"{STORE}.openPanel('search')")
    field = "document.querySelector('.search-field input')"
    app.wait_for(f"{field} !== null")
    app.js(f"const f = {field}; const set = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value').set;"
           "set.call(f, 'needle'); f.dispatchEvent(new Event('input', {bubbles: true}));")
    app.wait_for(f"(() => {{ const e = window.searchStore.getState().byTab[{STORE}.active];"
                 " return e !== undefined && e.query === 'needle' && !e.searching && e.hits.length > 0; })()", timeout=60)
    app.js(f"{STORE}.closeTab({STORE}.active)")
    app.wait_for(f"{STORE}.tabs.length === 0", timeout=30)
    time.sleep(IDLE_S)  # the page idles: timers, collection
    return app.js("return window.uiCaches()")


def main():
    display = Display().start()
    home = fresh_dir("bench", "memory")
    pdf = make_text_pdf(home / "files" / "Book.pdf", book_lines(1000))
    app = App(display, home, env=NO_GPU_ENV).start()
    try:
        pid = app.service.process.pid
        time.sleep(2)
        figures = [("start, nothing open", web_process_rss_mb(pid), None)]
        for n in range(CYCLES):
            caches = cycle(app, pdf)
            figures.append((f"after open/read/close cycle {n + 1}", web_process_rss_mb(pid), caches))
    finally:
        app.quit()
        display.stop()
    load = os.getloadavg()
    print(f"web process resident size, 1,000-page book, read after {IDLE_S:g} s idle (load {load[0]:.1f} {load[1]:.1f} {load[2]:.1f}):")
    for name, rss, caches in figures:
        print(f"  {name}: {rss:.0f} MB" + (f"; interface caches after the close: {caches}" if caches else ""))


if __name__ == "__main__":
    main()
