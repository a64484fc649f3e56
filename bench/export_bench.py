#!/usr/bin/env python3
"""Export benchmark of Quorvane PDF, run by hand (never part of the tests).

    bench/export_bench.py [--build DIR] [--runs N]

Builds quorvane-cmd and the document generator if needed, makes a 100-page
document of dense text pages (the render benchmark's text set, 40 pages,
taken two and a half times with qpdf) and exports every page at 150 dpi:

- Quorvane: quorvane-cmd, "pdf_open", then "pdf_export_start" with kind
  "png" or "jpg" (quality 90) and a wait for the job's last event; timed
  from process start to exit, every file written and synced to disk; once
  with the page helpers (quorvane-text-worker beside quorvane-cmd) and once
  with the engine alone (QUORVANE_TEXT_WORKER empty);
- pdftoppm -png / -jpeg -r 150 and mutool draw -r 150 (PNG), each writing
  one file a page into an empty folder, timed the same way.

Prints pages per second (best and median of N interleaved runs), Quorvane's
ratio to each tool and the load average before and after.
"""

import argparse
import json
import os
import shutil
import statistics
import subprocess
import sys
import time
from pathlib import Path

from bench_documents import bench_documents

ROOT = Path(__file__).resolve().parent.parent
PAGES = 100


def run(command, **kwargs):
    return subprocess.run(command, check=True, **kwargs)


def prepare(build: Path) -> Path:
    data = bench_documents(build, ("quorvane-cmd", "quorvane-text-worker"))
    stamp = data / ".generator"
    document = data / "export100.pdf"
    if not document.exists() or document.stat().st_mtime < stamp.stat().st_mtime:
        text = str(data / "text.pdf")
        run(["qpdf", "--empty", "--pages", text, text, text, "1-20", "--", str(document)])
    return document


def fresh(folder: Path) -> Path:
    shutil.rmtree(folder, ignore_errors=True)
    folder.mkdir(parents=True)
    return folder


def time_quorvane(build: Path, pdf: Path, kind: str, out: Path, helpers: bool) -> float:
    requests = [
        {"id": "open", "cmd": "pdf_open", "args": {"path": str(pdf)}},
        {"id": "export", "cmd": "pdf_export_start",
         "args": {"doc": 1, "options": {"kind": kind, "dpi": 150}, "path": str(out / f"page.{kind}"),
                  "onEvent": {"__channel": 1}}},
        {"cmd": "@wait", "args": {"channel": 1}},
    ]
    text = "".join(json.dumps(line) + "\n" for line in requests)
    start = time.perf_counter()
    environment = dict(os.environ)
    environment.pop("QUORVANE_TEXT_WORKER", None)
    if not helpers:
        environment["QUORVANE_TEXT_WORKER"] = ""
    done = run([str(build / "quorvane-cmd")], input=text, capture_output=True, text=True, env=environment)
    elapsed = time.perf_counter() - start
    last = [json.loads(line) for line in done.stdout.splitlines() if '"channel"' in line][-1]["event"]
    if last.get("type") != "done" or len(last["outputs"]) != PAGES:
        sys.exit(f"quorvane-cmd did not export {PAGES} pages: {last}")
    return elapsed


def time_tool(command, out: Path) -> float:
    start = time.perf_counter()
    run(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    elapsed = time.perf_counter() - start
    written = len(list(out.iterdir()))
    if written != PAGES:
        sys.exit(f"{command[0]} wrote {written} files, not {PAGES}")
    return elapsed


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", default=str(ROOT / "build"))
    parser.add_argument("--runs", type=int, default=3)
    options = parser.parse_args()
    build = Path(options.build).resolve()
    pdf = prepare(build)
    work = build / "bench-export"

    tools = {
        "quorvane png": lambda out: time_quorvane(build, pdf, "png", out, True),
        "quorvane jpg": lambda out: time_quorvane(build, pdf, "jpg", out, True),
        "engine png": lambda out: time_quorvane(build, pdf, "png", out, False),
        "engine jpg": lambda out: time_quorvane(build, pdf, "jpg", out, False),
        "pdftoppm png": lambda out: time_tool(["pdftoppm", "-png", "-r", "150", str(pdf), str(out / "p")], out),
        "pdftoppm jpg": lambda out: time_tool(["pdftoppm", "-jpeg", "-r", "150", str(pdf), str(out / "p")], out),
        "mutool png": lambda out: time_tool(["mutool", "draw", "-q", "-r", "150", "-o", str(out / "p%d.png"),
                                             str(pdf)], out),
    }
    load_before = os.getloadavg()
    times = {name: [] for name in tools}
    for _ in range(options.runs):
        for name, measure in tools.items():
            times[name].append(measure(fresh(work / name.replace(" ", "-"))))
    shutil.rmtree(work, ignore_errors=True)

    load_after = os.getloadavg()

    rate = {name: PAGES / min(values) for name, values in times.items()}
    median = {name: PAGES / statistics.median(values) for name, values in times.items()}
    print(f"{PAGES} pages at 150 dpi, {options.runs} runs, {os.cpu_count()} CPUs, "
          f"load average {load_before[0]:.1f} before, {load_after[0]:.1f} after; pages per second:")
    print(f"  {'':13} {'best':>7} {'median':>7}")
    for name in tools:
        print(f"  {name:13} {rate[name]:7.1f} {median[name]:7.1f}")
    for kind in ("png", "jpg"):
        for who in ("quorvane", "engine"):
            ours, ours_median = rate[f"{who} {kind}"], median[f"{who} {kind}"]
            print(f"  {who} {kind}: {ours / rate[f'pdftoppm {kind}']:.2f}x pdftoppm "
                  f"(medians {ours_median / median[f'pdftoppm {kind}']:.2f}x), "
                  f"{ours / rate['mutool png']:.2f}x mutool (PNG)")


if __name__ == "__main__":
    main()
