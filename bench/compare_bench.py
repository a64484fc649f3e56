#!/usr/bin/env python3
"""Comparison benchmark of Quorvane PDF, run by hand (never part of the tests).

    bench/compare_bench.py [--build DIR] [--runs N] [--pages P]

Writes two P-page documents (200 by default) of dense Helvetica text (about
450 words a page) into DIR/bench-data; the second has one edit every four
pages (a word replaced, a line removed or a line added, in turn). Then N
interleaved runs (median and best of N) of:

- Quorvane: quorvane-cmd, "pdf_open" of both, "pdf_compare_start" (text and
  visual, the default) and a wait for the job's last event; timed from
  process start to exit, with the driver's peak resident memory; once as
  built (text helper processes where they pay) and once with the helpers
  switched off (QUORVANE_TEXT_WORKER empty), the engine thread alone;
- the floor: `pdftotext` of both documents and `diff` of the two texts, run
  one after the other, timed the same way.

Prints pages per second (of document a), Quorvane's time as a multiple of the
floor (goal: at most 3x), the median phases of each Quorvane run (start and
open: to the job's first event; page words: to the last page read; alignment:
to the first pair's visual step; visual step: to the last event; exit) and
the load average before and after the runs.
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

ROOT = Path(__file__).resolve().parent.parent
PAGES = 200
LINES = 45
WORDS = ("alpha beta gamma delta epsilon zeta theta iota kappa lambda mu nu xi omicron pi rho sigma tau "
         "upsilon phi chi psi omega").split()


def page_lines(page: int, revised: bool) -> list[str]:
    lines = []
    for line in range(LINES):
        words = [WORDS[(page * 7 + line * 3 + i) % len(WORDS)] + str((page + line + i) % 97) for i in range(10)]
        lines.append(" ".join(words))
    if revised and page % 4 == 1:
        kind = (page // 4) % 3
        if kind == 0:
            lines[10] = lines[10].replace(lines[10].split()[3], "REPLACED", 1)
        elif kind == 1:
            del lines[20]
        else:
            lines.insert(30, "an added line of brand new words here")
    return lines


def write_pdf(path: Path, revised: bool, pages: int) -> None:
    objects = ["<< /Type /Catalog /Pages 2 0 R >>", None,
               "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>"]
    kids = []
    for page in range(pages):
        content = "BT /F1 10 Tf 14 TL 50 760 Td\n" + "".join(
            f"({line}) '\n" for line in page_lines(page, revised)) + "ET\n"
        objects.append(f"<< /Length {len(content)} >>\nstream\n{content}endstream")
        content_number = len(objects)
        objects.append(f"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] "
                       f"/Resources << /Font << /F1 3 0 R >> >> /Contents {content_number} 0 R >>")
        kids.append(f"{len(objects)} 0 R")
    objects[1] = f"<< /Type /Pages /Kids [{' '.join(kids)}] /Count {pages} >>"
    out = bytearray(b"%PDF-1.7\n")
    offsets = []
    for number, body in enumerate(objects, start=1):
        offsets.append(len(out))
        out += f"{number} 0 obj\n{body}\nendobj\n".encode("latin-1")
    xref = len(out)
    out += f"xref\n0 {len(objects) + 1}\n0000000000 65535 f \n".encode()
    for offset in offsets:
        out += f"{offset:010d} 00000 n \n".encode()
    out += f"trailer\n<< /Size {len(objects) + 1} /Root 1 0 R >>\nstartxref\n{xref}\n%%EOF\n".encode()
    path.write_bytes(bytes(out))


def child_peak_kib() -> int:
    return resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss


def time_quorvane(build: Path, a: Path, b: Path, helpers: bool) -> tuple[float, dict]:
    requests = [
        {"id": "a", "cmd": "pdf_open", "args": {"path": str(a)}},
        {"id": "b", "cmd": "pdf_open", "args": {"path": str(b)}},
        {"id": "compare", "cmd": "pdf_compare_start", "args": {"a": 1, "b": 2, "onEvent": {"__channel": 1}}},
        {"cmd": "@wait", "args": {"channel": 1}},
    ]
    text = "".join(json.dumps(line) + "\n" for line in requests)
    environment = dict(os.environ)
    if not helpers:
        environment["QUORVANE_TEXT_WORKER"] = ""
    start = time.perf_counter()
    driver = subprocess.Popen(["/usr/bin/time", "-f", "%M", str(build / "quorvane-cmd")], stdin=subprocess.PIPE,
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, env=environment)
    driver.stdin.write(text)
    driver.stdin.close()
    events = []  # (seconds from start, event)
    for line in driver.stdout:
        if '"channel"' in line:
            events.append((time.perf_counter() - start, json.loads(line)["event"]))
    peak_kib = int(driver.stderr.read().strip().splitlines()[-1])
    driver.wait()
    elapsed = time.perf_counter() - start
    if not events or events[-1][1].get("type") != "done":
        sys.exit(f"the comparison did not finish: {events[-1] if events else 'no event'}")
    last = events[-1][1]
    pages_read = last["result"]["pagesA"] + last["result"]["pagesB"]
    words_end = next(t for t, event in events if event.get("done") == pages_read)
    visual_start = next((t for t, event in events if event.get("done", 0) > pages_read), events[-1][0])
    phases = {"start and open": events[0][0], "page words": words_end - events[0][0],
              "alignment": visual_start - words_end, "visual step": events[-1][0] - visual_start,
              "exit": elapsed - events[-1][0]}
    return elapsed, {"peak_kib": peak_kib, "changes": len(last["result"]["changes"]), "phases": phases}


def time_floor(a: Path, b: Path, data: Path) -> float:
    start = time.perf_counter()
    subprocess.run(["pdftotext", str(a), str(data / "a.txt")], check=True)
    subprocess.run(["pdftotext", str(b), str(data / "b.txt")], check=True)
    subprocess.run(["diff", str(data / "a.txt"), str(data / "b.txt")], stdout=subprocess.DEVNULL)
    return time.perf_counter() - start


def main() -> None:
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", default=str(ROOT / "build"))
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--pages", type=int, default=PAGES)
    options = parser.parse_args()
    pages = options.pages
    build = Path(options.build)
    subprocess.run(["cmake", "--build", str(build), "--target", "quorvane-cmd"], check=True, stdout=subprocess.DEVNULL)
    data = build / "bench-data" / "compare"
    data.mkdir(parents=True, exist_ok=True)
    a, b = data / "a.pdf", data / "b.pdf"
    write_pdf(a, False, pages)
    write_pdf(b, True, pages)

    load_before = os.getloadavg()[0]
    variants = {"with helpers": True, "engine alone": False}
    times = {name: [] for name in variants}
    infos = {name: [] for name in variants}
    floor = []
    for _ in range(options.runs):
        for name, helpers in variants.items():
            elapsed, info = time_quorvane(build, a, b, helpers)
            times[name].append(elapsed)
            infos[name].append(info)
        floor.append(time_floor(a, b, data))
    load_after = os.getloadavg()[0]
    median_floor, best_floor = statistics.median(floor), min(floor)
    print(f"documents: 2 x {pages} pages, {infos['with helpers'][-1]['changes']} changes found; "
          f"load average {load_before:.1f} before, {load_after:.1f} after")
    print(f"floor (pdftotext a, pdftotext b, diff): median {median_floor:.2f} s ({pages / median_floor:.1f} pages/s), "
          f"best {best_floor:.2f} s")
    for name in variants:
        median, best = statistics.median(times[name]), min(times[name])
        peak = max(info["peak_kib"] for info in infos[name])
        ratio = median / median_floor
        print(f"Quorvane compare (text + visual), {name}: median {median:.2f} s ({pages / median:.1f} pages/s), "
              f"best {best:.2f} s, peak {peak / 1024:.0f} MiB; ratio of medians {ratio:.2f}x the floor, "
              f"of bests {best / best_floor:.2f}x (goal at most 3x: {'met' if ratio <= 3 else 'missed'})")
        phases = infos[name][0]["phases"].keys()
        print("    phases (median s): " + ", ".join(
            f"{phase} {statistics.median(info['phases'][phase] for info in infos[name]):.3f}" for phase in phases))

if __name__ == "__main__":
    main()
