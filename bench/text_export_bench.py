#!/usr/bin/env python3
"""Text export benchmark of Quorvane PDF, run by hand (never part of the tests).

    bench/text_export_bench.py [--build DIR] [--runs N]

Builds quorvane-cmd, the page helper quorvane-text-worker and the document
generator if needed, makes (with the render benchmark's documents) a 1,000-page document of dense
text pages like the render benchmark's text set (Letter pages of about 5,900
characters in four standard fonts, the fonts shared by every page as in most
real files; build/bench-data/text1000.pdf) and exports its text into one
file:

- Quorvane: quorvane-cmd, "pdf_open", then "pdf_export_start" with kind
  "txt" and a wait for the job's last event; timed from process start to
  exit, the file written and synced to disk; once as shipped (text helpers
  for long documents when the machine has three or more cores) and once
  with the engine alone (QUORVANE_TEXT_WORKER empty);
- pdftotext FILE OUT.txt, timed the same way (it does not sync).

Prints the best and median of N interleaved runs, Quorvane's speed as a
multiple of pdftotext's (pdftotext's time / Quorvane's; the goal is at
least 1.5x), with the load average before and after each round.
"""

import argparse
import json
import os
import statistics
import subprocess
import sys
import tempfile
import time
from pathlib import Path

from bench_documents import bench_documents

ROOT = Path(__file__).resolve().parent.parent
PAGES = 1000


def run(command, **kwargs):
    return subprocess.run(command, check=True, **kwargs)


def prepare(build: Path) -> Path:
    return bench_documents(build, ("quorvane-cmd", "quorvane-text-worker")) / "text1000.pdf"


def time_quorvane(build: Path, pdf: Path, out: Path, helpers: bool) -> float:
    requests = [
        {"id": "open", "cmd": "pdf_open", "args": {"path": str(pdf)}},
        {"id": "export", "cmd": "pdf_export_start",
         "args": {"doc": 1, "options": {"kind": "txt"}, "path": str(out), "onEvent": {"__channel": 1}}},
        {"cmd": "@wait", "args": {"channel": 1}},
    ]
    text = "".join(json.dumps(line) + "\n" for line in requests)
    environment = dict(os.environ)
    environment.pop("QUORVANE_TEXT_WORKER", None)
    if not helpers:
        environment["QUORVANE_TEXT_WORKER"] = ""
    start = time.perf_counter()
    done = run([str(build / "quorvane-cmd")], input=text, capture_output=True, text=True, env=environment)
    elapsed = time.perf_counter() - start
    last = [json.loads(line) for line in done.stdout.splitlines() if '"channel"' in line][-1]["event"]
    if last.get("type") != "done" or out.stat().st_size == 0:
        sys.exit(f"quorvane-cmd did not export the text: {last}")
    return elapsed


def time_pdftotext(pdf: Path, out: Path) -> float:
    start = time.perf_counter()
    run(["pdftotext", str(pdf), str(out)], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    elapsed = time.perf_counter() - start
    if out.stat().st_size == 0:
        sys.exit("pdftotext wrote nothing")
    return elapsed


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", default=str(ROOT / "build"))
    parser.add_argument("--runs", type=int, default=5)
    options = parser.parse_args()
    build = Path(options.build).resolve()
    pdf = prepare(build)

    with tempfile.TemporaryDirectory(dir=build) as work:
        work = Path(work)
        tools = {
            "quorvane": lambda: time_quorvane(build, pdf, work / "quorvane.txt", True),
            "engine alone": lambda: time_quorvane(build, pdf, work / "engine.txt", False),
            "pdftotext": lambda: time_pdftotext(pdf, work / "pdftotext.txt"),
        }
        times = {name: [] for name in tools}
        loads = []
        for _ in range(options.runs):
            before = os.getloadavg()[0]
            for name, measure in tools.items():
                times[name].append(measure())
            loads.append((before, os.getloadavg()[0]))
        sizes = {name: (work / f).stat().st_size
                 for name, f in (("quorvane", "quorvane.txt"), ("engine alone", "engine.txt"),
                                 ("pdftotext", "pdftotext.txt"))}

    if sizes["quorvane"] != sizes["engine alone"]:
        sys.exit(f"the helpers' text differs in size from the engine's: {sizes}")
    print(f"text export of {PAGES} dense pages ({pdf.name}), {options.runs} interleaved runs, "
          f"{os.cpu_count()} CPUs")
    print("load average per round (before, after): " + ", ".join(f"{a:.1f}->{b:.1f}" for a, b in loads))
    print(f"  {'':13} {'best s':>7} {'median s':>9} {'text bytes':>11}")
    for name in tools:
        print(f"  {name:13} {min(times[name]):7.3f} {statistics.median(times[name]):9.3f} {sizes[name]:11,}")
    for who in ("quorvane", "engine alone"):
        best = min(times["pdftotext"]) / min(times[who])
        median = statistics.median(times["pdftotext"]) / statistics.median(times[who])
        print(f"  {who}: {best:.2f}x pdftotext (medians {median:.2f}x); goal 1.5x")


if __name__ == "__main__":
    main()
