#!/usr/bin/env python3
"""Render benchmark of Quorvane PDF, run by hand (never part of the tests).

    bench/render_bench.py [--build DIR] [--runs N] [--sets text,vector,...] [--baseline BINARY]

Builds quorvane-cmd and the document generator if needed, writes the
benchmark documents (bench/make_bench_pdfs.cpp) into DIR/bench-data, then
measures at 150 dpi (scale 150/72):

- pages per second rendering every page of each document through the full
  command path: quorvane-cmd --pipeline, "pdf_open", then one "pdf_render"
  (raw RGBA) per page, replies included; against `mutool draw` (PAM) and
  `pdftoppm` (PPM), each single-threaded, writing to /dev/null. Every tool
  is timed from process start to exit, median of N interleaved runs;
- the same for the text document once the render cache is full (steady
  state: each render reuses the memory of the reply it evicts);
- a warm cache hit of a 150 dpi page, in bytes per second through the driver;
- the time from sending "pdf_open" of the 1,000-page document to receiving
  the first page's pixels (engine already started).

With --baseline, another quorvane-cmd (a copy of an older build) is timed
too, interleaved with the others, for the sets and the first page.
"""

import argparse
import json
import os
import platform
import resource
import statistics
import subprocess
import sys
import tempfile
import time
from pathlib import Path

from bench_documents import bench_documents

ROOT = Path(__file__).resolve().parent.parent
SCALE = 150 / 72
SETS = ["text", "columns", "vector", "scanned", "thousand"]
GOALS = {"text": 1.0, "columns": 1.0, "vector": 2.0}  # minimum ratio to mutool draw


def run(command, **kwargs):
    return subprocess.run(command, check=True, **kwargs)


def prepare(build: Path) -> Path:
    # From a clean clone: the packages and PDFium (scripts/setup is a no-op
    # when they are present), then the build folder.
    run([str(ROOT / "scripts" / "setup")], stdout=subprocess.DEVNULL)
    run(["cmake", "-S", str(ROOT), "-B", str(build), "-G", "Ninja"], stdout=subprocess.DEVNULL)
    return bench_documents(build)


def driver_command(build: Path, pipeline=True, binary=None):
    return [str(binary or build / "quorvane-cmd")] + (["--pipeline"] if pipeline else [])


def page_count(build: Path, pdf: Path) -> int:
    request = json.dumps({"id": 1, "cmd": "pdf_open", "args": {"path": str(pdf)}}) + "\n"
    out = run(driver_command(build, False), input=request, capture_output=True, text=True).stdout
    return json.loads(out.splitlines()[0])["ok"]["pageCount"]


def render_requests(pdf: Path, pages: int) -> str:
    lines = [{"id": "open", "cmd": "pdf_open", "args": {"path": str(pdf)}}, {"cmd": "@idle"}]
    lines += [{"id": i, "cmd": "pdf_render", "args": {"doc": 1, "page": i, "scale": SCALE}} for i in range(pages)]
    return "".join(json.dumps(line) + "\n" for line in lines)


def children_cpu() -> float:
    usage = resource.getrusage(resource.RUSAGE_CHILDREN)
    return usage.ru_utime + usage.ru_stime


def time_quorvane(build: Path, requests_file: Path, pages: int, cpu: list, binary=None) -> float:
    with open(requests_file) as requests, tempfile.TemporaryFile() as out:
        cpu_start = children_cpu()
        start = time.perf_counter()
        run(driver_command(build, binary=binary), stdin=requests, stdout=out)
        elapsed = time.perf_counter() - start
        cpu.append(children_cpu() - cpu_start)
        out.seek(0)
        replies = [json.loads(line) for line in out.read().decode().splitlines()]
    rendered = sum(1 for reply in replies if "bytes" in reply)
    if rendered != pages:
        errors = [reply for reply in replies if "err" in reply][:3]
        sys.exit(f"quorvane-cmd rendered {rendered} of {pages} pages: {errors}")
    return elapsed


def time_tool(command, cpu: list) -> float:
    cpu_start = children_cpu()
    start = time.perf_counter()
    run(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    elapsed = time.perf_counter() - start
    cpu.append(children_cpu() - cpu_start)
    return elapsed


def measure_sets(build: Path, data: Path, sets, runs: int, baseline=None):
    results = {}
    requests_folder = build / "bench-tools"
    requests_folder.mkdir(parents=True, exist_ok=True)
    for name in sets:
        pdf = data / f"{name}.pdf"
        pages = page_count(build, pdf)
        requests_file = requests_folder / f"{name}.jsonl"
        requests_file.write_text(render_requests(pdf, pages))
        tools = ["quorvane", "mutool", "pdftoppm"] + (["baseline"] if baseline else [])
        times = {tool: [] for tool in tools}
        cpu = {tool: [] for tool in tools}
        for _ in range(runs):
            times["quorvane"].append(time_quorvane(build, requests_file, pages, cpu["quorvane"]))
            if baseline:
                times["baseline"].append(time_quorvane(build, requests_file, pages, cpu["baseline"], baseline))
            times["mutool"].append(time_tool(["mutool", "draw", "-q", "-r", "150", "-F", "pam",
                                              "-o", "/dev/null", str(pdf)], cpu["mutool"]))
            times["pdftoppm"].append(time_tool(["pdftoppm", "-r", "150", str(pdf)], cpu["pdftoppm"]))
        # Each round's own ratio, so that a drift of the machine's speed
        # between rounds touches both sides of it.
        pairs = {tool: statistics.median(m / t for m, t in zip(times["mutool"], times[tool]))
                 for tool in tools if tool != "mutool"}
        results[name] = {"pages": pages, "pairs": pairs, "best": {tool: min(t) for tool, t in times.items()},
                         "median": {tool: statistics.median(t) for tool, t in times.items()},
                         "cpu": {tool: statistics.median(t) for tool, t in cpu.items()}}
        median = results[name]["median"]
        print(f"  {name}: {pages} pages, median of {runs}: quorvane {median['quorvane']:.3f} s, "
              f"mutool {median['mutool']:.3f} s, pdftoppm {median['pdftoppm']:.3f} s"
              + (f", baseline {median['baseline']:.3f} s" if baseline else ""), flush=True)
    return results


class Driver:
    """One quorvane-cmd process, spoken to line by line."""

    def __init__(self, build: Path, pipeline: bool, binary=None):
        self.process = subprocess.Popen(driver_command(build, pipeline, binary), stdin=subprocess.PIPE,
                                        stdout=subprocess.PIPE, text=True, bufsize=1)

    def send(self, cmd, args, request_id=None):
        self.process.stdin.write(json.dumps({"id": request_id, "cmd": cmd, "args": args}) + "\n")
        self.process.stdin.flush()

    def reply(self):
        return json.loads(self.process.stdout.readline())

    def close(self):
        self.process.stdin.close()
        self.process.wait()


def measure_cache_hit(build: Path, pdf: Path, hits: int = 200):
    driver = Driver(build, pipeline=True)
    driver.send("pdf_open", {"path": str(pdf)}, "open")
    driver.reply()
    driver.send("pdf_render", {"doc": 1, "page": 0, "scale": SCALE}, "cold")
    length = driver.reply()["bytes"]
    start = time.perf_counter()
    for i in range(hits):
        driver.send("pdf_render", {"doc": 1, "page": 0, "scale": SCALE}, i)
    for _ in range(hits):
        assert driver.reply()["bytes"] == length
    elapsed = time.perf_counter() - start
    driver.close()
    return {"bytes": length, "hits": hits, "seconds": elapsed, "bytes_per_second": length * hits / elapsed}


def measure_steady_state(build: Path, pdf: Path, pages: int, runs: int):
    """Pages per second once the render cache is full: every page is
    rendered once to fill it, then timed again under a key of its own (scale
    2.0835, the same pixel size), so that each render reuses the memory of
    the reply it evicts, as when scrolling through a long document."""
    best = None
    for _ in range(runs):
        driver = Driver(build, pipeline=True)
        driver.send("pdf_open", {"path": str(pdf)}, "open")
        driver.reply()
        for page in range(pages):
            driver.send("pdf_render", {"doc": 1, "page": page, "scale": SCALE}, page)
        for _ in range(pages):
            driver.reply()
        start = time.perf_counter()
        for page in range(pages):
            driver.send("pdf_render", {"doc": 1, "page": page, "scale": 2.0835}, page)
        for _ in range(pages):
            assert "bytes" in driver.reply()
        elapsed = time.perf_counter() - start
        driver.close()
        best = elapsed if best is None else min(best, elapsed)
    return pages / best


def first_page_sample(build: Path, pdf: Path, binary=None):
    driver = Driver(build, pipeline=False, binary=binary)
    driver.send("pdf_state", {"doc": 999}, "warm")  # the engine and PDFium are up
    driver.reply()
    start = time.perf_counter()
    driver.send("pdf_open", {"path": str(pdf)}, "open")
    opened = driver.reply()
    opened_at = time.perf_counter()
    driver.send("pdf_render", {"doc": 1, "page": 0, "scale": SCALE}, "first")
    first = driver.reply()
    done = time.perf_counter()
    driver.close()
    assert opened["ok"]["pageCount"] == 1000 and "bytes" in first
    return {"open_ms": (opened_at - start) * 1000, "render_ms": (done - opened_at) * 1000,
            "total_ms": (done - start) * 1000}


def measure_first_page(build: Path, pdf: Path, runs: int = 7, binary=None):
    samples = [first_page_sample(build, pdf, binary) for _ in range(runs)]
    samples.sort(key=lambda sample: sample["total_ms"])
    return {"best": samples[0], "median": samples[len(samples) // 2]}


def measure_first_page_against(build: Path, pdf: Path, baseline: Path, runs: int = 7):
    """The first page for this build and the baseline, runs interleaved."""
    ours, theirs = [], []
    for _ in range(runs):
        ours.append(first_page_sample(build, pdf))
        theirs.append(first_page_sample(build, pdf, baseline))
    result = []
    for samples in (ours, theirs):
        samples.sort(key=lambda sample: sample["total_ms"])
        result.append({"best": samples[0], "median": samples[len(samples) // 2]})
    return result


def tool_version(command):
    try:
        result = subprocess.run(command, capture_output=True, text=True)
        return (result.stdout + result.stderr).strip().splitlines()[0]
    except OSError:
        return "missing"


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", default=str(ROOT / "build"), help="build folder (default: build)")
    parser.add_argument("--runs", type=int, default=3, help="interleaved runs per tool (default: 3)")
    parser.add_argument("--sets", default=",".join(SETS), help="documents to render (default: all)")
    parser.add_argument("--baseline", help="another quorvane-cmd to time interleaved (an older build)")
    options = parser.parse_args()
    build = Path(options.build).resolve()
    sets = [name for name in options.sets.split(",") if name]

    data = prepare(build)
    cpu = next((line.split(":", 1)[1].strip() for line in open("/proc/cpuinfo") if line.startswith("model name")),
               platform.processor())
    print(f"machine: {cpu}, {os.cpu_count()} logical CPUs; {tool_version(['mutool', '-v'])}; "
          f"{tool_version(['pdftoppm', '-v'])}")
    print("rendering every page at 150 dpi:", flush=True)
    baseline = Path(options.baseline).resolve() if options.baseline else None
    results = measure_sets(build, data, sets, options.runs, baseline)

    print()
    print(f"medians of {options.runs} interleaved runs (best-of ratio to mutool in brackets)")
    print(f"{'set':<10}{'pages':>7}{'quorvane p/s':>14}{'mutool p/s':>12}{'pdftoppm p/s':>14}"
          f"{'vs mutool':>11}{'vs pdftoppm':>13}  goal")
    for name, result in results.items():
        rate = {tool: result["pages"] / seconds for tool, seconds in result["median"].items()}
        ratio_mutool = rate["quorvane"] / rate["mutool"]
        ratio_pdftoppm = rate["quorvane"] / rate["pdftoppm"]
        best_ratio = result["best"]["mutool"] / result["best"]["quorvane"]
        goal = ""
        if name in GOALS:
            goal = f">= {GOALS[name]:.0f}x mutool: {'met' if ratio_mutool >= GOALS[name] else 'MISSED'}"
        print(f"{name:<10}{result['pages']:>7}{rate['quorvane']:>14.1f}{rate['mutool']:>12.1f}"
              f"{rate['pdftoppm']:>14.1f}{ratio_mutool:>10.2f}x{ratio_pdftoppm:>12.2f}x  {goal} [{best_ratio:.2f}x]")
    print("median of each round's ratio (mutool's time / ours in the same round):")
    for name, result in results.items():
        pairs = result["pairs"]
        print(f"  {name}: {pairs['quorvane']:.2f}x"
              + (f" (baseline {pairs['baseline']:.2f}x)" if "baseline" in pairs else ""))
    # On a machine shared with other work the processor time of each process
    # says more than the wall clock: the median seconds of user and system time.
    print("processor time (user + system), median:")
    for name, result in results.items():
        cpu = result["cpu"]
        print(f"  {name}: quorvane {cpu['quorvane']:.3f} s, mutool {cpu['mutool']:.3f} s, "
              f"pdftoppm {cpu['pdftoppm']:.3f} s; mutool / quorvane {cpu['mutool'] / cpu['quorvane']:.2f}x")

    if "text" in results:
        steady = measure_steady_state(build, data / "text.pdf", results["text"]["pages"], options.runs)
        mutool = results["text"]["pages"] / results["text"]["median"]["mutool"]
        print(f"text with the render cache already full: {steady:.1f} pages/s ({steady / mutool:.2f}x mutool)")

    hit = measure_cache_hit(build, data / "text.pdf")
    gbps = hit["bytes_per_second"] / 1e9
    print(f"\nwarm cache hit, {hit['bytes']:,} bytes a reply: {gbps:.1f} GB/s through the driver "
          f"({hit['seconds'] / hit['hits'] * 1e6:.0f} us a hit); goal > 2 GB/s: {'met' if gbps > 2 else 'MISSED'}")

    if baseline:
        first, before = measure_first_page_against(build, data / "thousand.pdf", baseline)
    else:
        first, before = measure_first_page(build, data / "thousand.pdf"), None
    best, median = first["best"], first["median"]
    print(f"1,000 pages, pdf_open to first page pixels: median {median['total_ms']:.1f} ms "
          f"(open {median['open_ms']:.1f} + render {median['render_ms']:.1f}), best {best['total_ms']:.1f} ms; "
          f"goal < 50 ms: {'met' if median['total_ms'] < 50 else 'MISSED'}")
    if before:
        best, median = before["best"], before["median"]
        print(f"  baseline (interleaved): median {median['total_ms']:.1f} ms (open {median['open_ms']:.1f} "
              f"+ render {median['render_ms']:.1f}), best {best['total_ms']:.1f} ms")


if __name__ == "__main__":
    main()
