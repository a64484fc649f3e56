#!/usr/bin/env python3
"""Redaction benchmark of Quorvane PDF, run by hand (never part of the tests).

    bench/redact_bench.py [--build DIR] [--runs N]

Builds quorvane-cmd and the document generator if needed and uses the
1,000-page document of the render benchmark ("thousand": short text pages in
a two-level page tree). Every figure is the best of N runs of a whole
quorvane-cmd process (start to exit), from which the same process doing only
"pdf_open" is taken away:

- search: "pdf_redact_find_start" over every page with the presets email,
  phone, card and url and the pattern "Chapter \\d+", in pages per second,
  beside `pdftotext DOC - | grep -P` with the same expressions joined by "|"
  (the peer reads and matches; it builds no rectangles);
- apply: "pdf_redact_apply_start" with one mark over the first text lines of
  each of 100 pages (scrubbing, cover boxes, commit), in milliseconds a
  marked page; and the same on 20 pages listed in "rasterize" at 200 dpi.
"""

import argparse
import json
import subprocess
import sys
import time
from pathlib import Path

from bench_documents import bench_documents

ROOT = Path(__file__).resolve().parent.parent
PEER_EXPRESSION = "|".join([
    r"[A-Za-z0-9._%+\-]+@[A-Za-z0-9\-]+(?:\.[A-Za-z0-9\-]+)*\.[A-Za-z]{2,}",
    r"(?:\+\d{1,3}[ .\-]?)?(?:\(\d{1,4}\)[ .\-]?)?\d{2,4}[ .\-]?\d{3,4}[ .\-]?\d{3,4}",
    r"\b(?:\d[ \-]?){12,18}\d\b",
    r"(?:https?://|www\.)[^\s<>()]+[^\s<>().,;:!?]",
    r"Chapter \d+",
])


def run(command, **kwargs):
    return subprocess.run(command, check=True, **kwargs)


def prepare(build: Path) -> Path:
    return bench_documents(build) / "thousand.pdf"


def time_driver(build: Path, requests) -> tuple[float, list]:
    text = "".join(json.dumps(line) + "\n" for line in requests)
    start = time.perf_counter()
    done = run([str(build / "quorvane-cmd")], input=text, capture_output=True, text=True)
    elapsed = time.perf_counter() - start
    events = [json.loads(line)["event"] for line in done.stdout.splitlines() if '"channel"' in line]
    return elapsed, events


def open_request(pdf: Path):
    return {"id": "open", "cmd": "pdf_open", "args": {"path": str(pdf)}}


def job(cmd: str, args: dict):
    args = dict(args, doc=1, onEvent={"__channel": 1})
    return [{"id": "job", "cmd": cmd, "args": args}, {"cmd": "@wait", "args": {"channel": 1}}]


def best(runs: int, measure) -> float:
    return min(measure() for _ in range(runs))


def main() -> None:
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", default=str(ROOT / "build"))
    parser.add_argument("--runs", type=int, default=3)
    options = parser.parse_args()
    build = Path(options.build)
    pdf = prepare(build)
    pages = 1000

    def open_only() -> float:
        return time_driver(build, [open_request(pdf), {"cmd": "@idle"}])[0]

    def driver_job(cmd: str, args: dict, check) -> float:
        elapsed, events = time_driver(build, [open_request(pdf)] + job(cmd, args))
        if not events or events[-1].get("type") != "done" or not check(events[-1]):
            sys.exit(f"{cmd} did not end as expected: {events[-1] if events else None}")
        return elapsed

    base = best(options.runs, open_only)
    query = {"presets": ["email", "phone", "card", "url"], "pattern": r"Chapter \d+"}
    search = best(options.runs, lambda: driver_job("pdf_redact_find_start", {"query": query},
                                                   lambda e: len(e["result"]) >= pages)) - base

    def peer() -> float:
        start = time.perf_counter()
        run(f"pdftotext '{pdf}' - | grep -cP '{PEER_EXPRESSION}' >/dev/null", shell=True)
        return time.perf_counter() - start

    peer_search = best(options.runs, peer)
    print(f"search: {pages / search:8.0f} pages/s   pdftotext | grep -P: {pages / peer_search:8.0f} pages/s"
          f"   ratio {peer_search / search:.2f}")

    def marks(count: int):
        return [{"page": i, "rects": [{"x": 50, "y": 70, "w": 400, "h": 60}]} for i in range(count)]

    for label, count, extra in [("apply", 100, {}), ("apply, rasterised at 200 dpi", 20,
                                                      {"rasterize": list(range(20)), "rasterDpi": 200})]:
        elapsed = best(options.runs, lambda: driver_job("pdf_redact_apply_start",
                                                        {"marks": marks(count), "options": extra},
                                                        lambda e: True)) - base
        print(f"{label}: {1000 * elapsed / count:8.1f} ms a marked page ({count} pages)")


if __name__ == "__main__":
    main()
