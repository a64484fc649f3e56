#!/usr/bin/env python3
"""Start-up benchmark of the headless driver, run by hand (never part of the tests).

    bench/start_bench.py [--build DIR] [--runs N]

Times, from process start to exit, a driver run that answers one request
("pdf_open" of a generated 10-page document, which reads the page count and
sizes) against `mutool info` of the same file, which prints the same facts.
The two run in turn, A B A B ..., so a drift of the machine's speed touches
both; each pair gives one ratio. Prints the medians of wall and CPU time
(user + system, the kernel's own accounting of the finished child), the
median of the pairwise ratios as Quorvane's speed relative to mutool
(mutool's time divided by ours: 1.0 is as fast), and the load average
before and after.
"""

import argparse
import json
import os
import resource
import statistics
import subprocess
import sys
import time
from pathlib import Path

from bench_documents import bench_documents

ROOT = Path(__file__).resolve().parent.parent


def prepare(build: Path) -> Path:
    data = bench_documents(build)
    stamp = data / ".generator"
    document = data / "start10.pdf"
    if not document.exists() or document.stat().st_mtime < stamp.stat().st_mtime:
        subprocess.run(["qpdf", "--empty", "--pages", str(data / "text.pdf"), "1-10", "--", str(document)], check=True)
    return document


def timed(command, stdin: bytes) -> tuple[float, float]:
    """Wall and CPU seconds of one run of command, its output thrown away."""
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    start = time.perf_counter()
    done = subprocess.run(command, input=stdin, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    wall = time.perf_counter() - start
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    if done.returncode != 0:
        sys.exit(f"{command[0]} failed with status {done.returncode}")
    cpu = (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)
    return wall, cpu


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", type=Path, default=ROOT / "build")
    parser.add_argument("--runs", type=int, default=40)
    args = parser.parse_args()
    document = prepare(args.build)
    request = (json.dumps({"id": 1, "cmd": "pdf_open", "args": {"path": str(document)}}) + "\n").encode()
    ours = [str(args.build / "quorvane-cmd")]
    peer = ["mutool", "info", str(document)]

    answer = subprocess.run(ours, input=request, stdout=subprocess.PIPE, check=True).stdout
    if b'"pageCount":10' not in answer:
        sys.exit(f"unexpected answer: {answer[:200]!r}")
    for _ in range(3):  # warm the page cache and the loader's files
        timed(ours, request)
        timed(peer, b"")

    load_before = os.getloadavg()
    rows = []
    for _ in range(args.runs):
        a = timed(ours, request)
        b = timed(peer, b"")
        rows.append((a, b))
    load_after = os.getloadavg()

    med = statistics.median
    print(f"process start to first answer, {args.runs} interleaved runs, "
          f"load average {load_before[0]:.1f} before, {load_after[0]:.1f} after")
    print(f"  quorvane-cmd pdf_open: wall {med(a[0] for a, _ in rows) * 1000:6.1f} ms, "
          f"cpu {med(a[1] for a, _ in rows) * 1000:6.1f} ms")
    print(f"  mutool info:           wall {med(b[0] for _, b in rows) * 1000:6.1f} ms, "
          f"cpu {med(b[1] for _, b in rows) * 1000:6.1f} ms")
    print(f"  speed relative to mutool (its time / ours, median of pairs): "
          f"wall {med(b[0] / a[0] for a, b in rows):.2f}x, cpu {med(b[1] / max(a[1], 1e-6) for a, b in rows):.2f}x "
          f"(goal 1.0x, at least 0.67x)")


if __name__ == "__main__":
    main()
