"""Start-up benchmark of the interface: from the process start to the first
frame that shows the home screen, and the compressed size of the shipped
script and style sheet.

Runs the real window under Xvfb through WebKitWebDriver (see bench/run-ui-first-paint).
The process start comes from /proc (clock ticks since boot, turned into wall
time); the page records the wall time of the animation frame in which the
home screen, with its recent list, is first in the document. WebDriver only
reads the two figures afterwards, so its own start-up is not counted.
"""

import gzip
import os
import statistics
import sys
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent.parent / "src" / "shell" / "tests" / "e2e"))
from harness import APP, BUILD_DIR, App, Display, fresh_dir  # noqa: E402

RUNS = int(os.environ.get("RUNS", "7"))
TICKS = os.sysconf("SC_CLK_TCK")


def process_start_wall_ms(pid):
    fields = Path(f"/proc/{pid}/stat").read_text().rsplit(")", 1)[1].split()
    start_ticks = int(fields[19])  # field 22 of the whole line
    uptime = float(Path("/proc/uptime").read_text().split()[0])
    return (time.time() - (uptime - start_ticks / TICKS)) * 1000.0


def app_pid(service_pid):
    """The quorvane-pdf process that WebKitWebDriver started."""
    for entry in Path("/proc").iterdir():
        if not entry.name.isdigit():
            continue
        try:
            if Path(entry, "exe").resolve() != APP.resolve():
                continue
            parent = int(Path(entry, "stat").read_text().rsplit(")", 1)[1].split()[1])
        except (OSError, ValueError):
            continue
        if parent == service_pid:
            return int(entry.name)
    raise RuntimeError("the application process was not found")


def first_paint_ms(display, home):
    app = App(display, home).start()
    try:
        app.wait_for("window.firstScreenPaintedAt !== undefined")
        painted, origin, fcp = app.js(
            "const paint = performance.getEntriesByName('first-contentful-paint')[0];"
            "return [window.firstScreenPaintedAt, performance.timeOrigin, paint ? paint.startTime : null]")
        started = process_start_wall_ms(app_pid(app.service.process.pid))
        return painted - started, origin - started, painted - origin, fcp
    finally:
        app.quit()


def compressed_sizes():
    assets = BUILD_DIR / "ui-dist" / "assets"
    rows = []
    for pattern in ("index-*.js", "index-*.css"):
        for path in sorted(assets.glob(pattern)):
            data = path.read_bytes()
            rows.append((path.name, len(data), len(gzip.compress(data, 9))))
    return rows


def main():
    display = Display().start()
    try:
        home = fresh_dir("bench", "first-paint")
        first_paint_ms(display, home)  # warms the disk cache and the data folders
        runs = [first_paint_ms(display, home) for _ in range(RUNS)]
    finally:
        display.stop()
    total, to_page, in_page, fcp = zip(*runs)
    median = statistics.median
    print(f"{RUNS} runs, medians: process start to home screen painted {median(total):.0f} ms "
          f"(min {min(total):.0f}, max {max(total):.0f}); of which process start to the page's navigation "
          f"{median(to_page):.0f} ms and navigation to home screen painted {median(in_page):.0f} ms "
          f"(first contentful paint {median([f or 0 for f in fcp]):.0f} ms); goal < 400 ms after the window is shown")
    for name, raw, packed in compressed_sizes():
        print(f"{name}: {raw / 1024:.1f} KiB, gzip -9 {packed / 1024:.1f} KiB")


if __name__ == "__main__":
    main()
