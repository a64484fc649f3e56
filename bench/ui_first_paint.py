"""Start-up benchmark of the interface: from the process start to the first
frame that shows the home screen, and the compressed size of the shipped
script and style sheet.

Two ways of starting the real window under Xvfb (see bench/run-ui-first-paint):

- as a person does: the program started directly, without WebDriver and
  without --automation, so it renders as it does on a machine without a GPU.
  With QV_STARTUP_TRACE=1 the shell prints its start-up marks to stderr: the
  window mapped by the X server (its map event), each draw of the web view
  into the window and, reported by the page, the wall time of the animation
  frame in which the home screen, with its recent list, is first in the
  document. The home screen counts as painted at the first draw of the view
  after that frame. The process start is the wall time just before the
  program is started. The goal is measured from the window shown to the home
  screen painted.
- through WebKitWebDriver (--automation): the process start comes from /proc
  (clock ticks since boot, turned into wall time) and the page's navigation
  start and paint time are read afterwards, so WebDriver's own start-up is
  not counted, but its session set-up before the navigation is.
"""

import gzip
import os
import select
import statistics
import subprocess
import sys
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent.parent / "src" / "shell" / "tests" / "e2e"))
from harness import APP, BUILD_DIR, App, Display, app_environment, fresh_dir  # noqa: E402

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


TRACE_PREFIX = "quorvane-pdf startup: "


def trace_lines(stream, timeout_s):
    """The trace lines of the program's stderr as (name, wall ms); ends when
    nothing arrives for timeout_s or the program ends."""
    pending = b""
    while select.select([stream], [], [], timeout_s)[0]:
        chunk = os.read(stream.fileno(), 65536)
        if not chunk:
            return
        pending += chunk
        *lines, pending = pending.split(b"\n")
        for line in lines:
            text = line.decode(errors="replace")
            if text.startswith(TRACE_PREFIX):
                name, at = text[len(TRACE_PREFIX):].split()
                yield name, float(at)


def direct_start_marks(display, home, program=APP):
    """Starts the program as a person does and returns its start-up marks,
    in wall-clock ms, with "start" for the moment it was started and
    "home-drawn" for the first time the view's pixels reached the window
    after the page's frame with the home screen (the page's own mark comes
    from the animation frame, before that frame is drawn)."""
    env = {**app_environment(display, home), "QV_STARTUP_TRACE": "1"}
    env.pop("WEBKIT_DISABLE_COMPOSITING_MODE", None)
    marks = {"start": time.time() * 1000.0}
    draws = []
    app = subprocess.Popen([str(program)], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    try:
        for name, at in trace_lines(app.stderr, 60.0):
            if name == "view-drawn":
                draws.append(at)
            elif name not in marks:
                marks[name] = at
            painted = marks.get("home-painted")
            if painted is not None and any(at >= painted for at in draws):
                marks["home-drawn"] = min(at for at in draws if at >= painted)
                return marks
        raise RuntimeError(f"the home screen was not drawn: {marks}")
    finally:
        app.terminate()
        app.wait(timeout=20)


def direct_runs(display, home, runs):
    """[(start -> window shown, window shown -> home painted, start -> painted, marks)] for each run."""
    rows = []
    for _ in range(runs):
        marks = direct_start_marks(display, home)
        rows.append((marks["window-mapped"] - marks["start"], marks["home-drawn"] - marks["window-mapped"],
                     marks["home-drawn"] - marks["start"], marks))
    return rows


def load_average():
    return os.getloadavg()[0]


def compressed_sizes():
    assets = BUILD_DIR / "ui-dist" / "assets"
    rows = []
    for pattern in ("index-*.js", "index-*.css"):
        for path in sorted(assets.glob(pattern)):
            data = path.read_bytes()
            rows.append((path.name, len(data), len(gzip.compress(data, 9))))
    return rows


def print_direct(rows, load_before, load_after):
    median = statistics.median
    to_shown, shown_to_painted, total, marks = zip(*rows)
    print(f"started directly, no GPU, {len(rows)} runs, load {load_before:.1f} -> {load_after:.1f}, medians: "
          f"process start to window shown {median(to_shown):.0f} ms; window shown to home screen painted "
          f"{median(shown_to_painted):.0f} ms (min {min(shown_to_painted):.0f}, max {max(shown_to_painted):.0f}; "
          f"goal < 400 ms); process start to home screen painted {median(total):.0f} ms "
          f"(min {min(total):.0f}, max {max(total):.0f})")
    names = [name for name in marks[0] if name != "start"]
    steps = ", ".join(f"{name} {median([m[name] - m['start'] for m in marks]):.0f}" for name in names)
    print(f"  marks after process start (medians, ms): {steps}")


def main():
    display = Display().start()
    try:
        home = fresh_dir("bench", "first-paint")
        direct_start_marks(display, home)  # warms the disk cache and the data folders
        load_before = load_average()
        direct = direct_runs(display, home, RUNS)
        print_direct(direct, load_before, load_average())
        if os.environ.get("DIRECT_ONLY") == "1":
            return
        first_paint_ms(display, home)
        load_before = load_average()
        runs = [first_paint_ms(display, home) for _ in range(RUNS)]
        load_after = load_average()
    finally:
        display.stop()
    total, to_page, in_page, fcp = zip(*runs)
    median = statistics.median
    print(f"through WebDriver, {RUNS} runs, load {load_before:.1f} -> {load_after:.1f}, medians: "
          f"process start to home screen painted {median(total):.0f} ms "
          f"(min {min(total):.0f}, max {max(total):.0f}); of which process start to the page's navigation "
          f"{median(to_page):.0f} ms and navigation to home screen painted {median(in_page):.0f} ms "
          f"(first contentful paint {median([f or 0 for f in fcp]):.0f} ms)")
    for name, raw, packed in compressed_sizes():
        print(f"{name}: {raw / 1024:.1f} KiB, gzip -9 {packed / 1024:.1f} KiB")


if __name__ == "__main__":
    main()
