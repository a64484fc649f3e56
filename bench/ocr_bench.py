#!/usr/bin/env python3
"""Text-recognition benchmark of Quorvane PDF, run by hand (never by the tests).

    bench/ocr_bench.py [--build DIR] [--runs N] [--pages 20]

Writes a scanned document of N Letter pages (default 20): pages of 11 pt
Helvetica text drawn from a fixed vocabulary with a fixed seed, rasterised by
`pdftoppm -r 300 -gray` and stored as one 300 dpi grey image a page, without
any text. Then, interleaved and best of N runs:

- Quorvane: `quorvane-cmd` opens the file, runs "pdf_ocr_start" with "eng"
  and waits for its "done" event, then saves the result ("pdf_save_as");
  timed from process start to exit;
- ocrmypdf: `ocrmypdf --skip-text -l eng --optimize 0 IN OUT`, the same
  Debian tesseract underneath, timed the same way.

For each it reports seconds per page, pages per second and word recall: the
share of the ground-truth words (lower-cased, punctuation stripped, counted
with multiplicity) found in `pdftotext` of the output. ocrmypdf is installed
with apt-get when missing.
"""

import argparse
import collections
import json
import os
import random
import re
import shutil
import subprocess
import sys
import time
import zlib
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent

VOCABULARY = (
    "the of and to in is that for it as was with be by on not he this are or his from at which but have an "
    "they you were her she there been one all we their has would when if so no more what up out into can "
    "quorum ledger invoice budget harbour compliance quarterly merger tender audit revenue contract clause "
    "schedule delivery payment warranty notice shipment freight customs tariff balance account deposit "
    "interest mortgage premium policy claim settlement witness statement evidence hearing judgment appeal "
    "district council committee minutes agenda proposal amendment resolution meeting member chairman "
    "Monday Tuesday Wednesday Thursday Friday January February March April October November December "
    "London Paris Berlin Madrid Vienna Geneva Lisbon Dublin Oslo Prague 2019 2020 2021 2022 2023 "
    "1,250.00 37.5% 14:30 No. 42 Ref. A-117 section 4(b) page 12"
).split()


def run(command, **kwargs):
    return subprocess.run(command, check=True, **kwargs)


def pdf_from_objects(objects):
    out = bytearray(b"%PDF-1.7\n%\xe2\xe3\xcf\xd3\n")
    offsets = []
    for number, body in enumerate(objects, start=1):
        offsets.append(len(out))
        out += b"%d 0 obj\n" % number + body + b"\nendobj\n"
    xref = len(out)
    out += b"xref\n0 %d\n0000000000 65535 f \n" % (len(objects) + 1)
    for offset in offsets:
        out += b"%010d 00000 n \n" % offset
    out += b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (len(objects) + 1, xref)
    return bytes(out)


def stream(dictionary: bytes, data: bytes) -> bytes:
    return b"<< " + dictionary + b" /Length %d >>\nstream\n" % len(data) + data + b"\nendstream"


def escape(text: str) -> bytes:
    return text.replace("\\", "\\\\").replace("(", "\\(").replace(")", "\\)").encode("latin-1")


def text_pages(count: int):
    rng = random.Random(20261216)
    pages = []
    for _ in range(count):
        lines = []
        for _ in range(44):
            words = []
            while len(" ".join(words)) < 78:
                words.append(rng.choice(VOCABULARY))
            lines.append(" ".join(words))
        pages.append(lines)
    return pages


def text_pdf(pages) -> bytes:
    kids = " ".join("%d 0 R" % (4 + 2 * i) for i in range(len(pages))).encode()
    objects = [b"<< /Type /Catalog /Pages 2 0 R >>",
               b"<< /Type /Pages /Kids [" + kids + b"] /Count %d >>" % len(pages),
               b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>"]
    for lines in pages:
        content = b"BT /F1 11 Tf 14 TL 60 740 Td\n" + b"".join(b"(" + escape(l) + b") Tj T*\n" for l in lines) + b"ET"
        objects.append(b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 3 0 R >> >> "
                       b"/Contents %d 0 R >>" % (len(objects) + 2))
        objects.append(stream(b"", content))
    return pdf_from_objects(objects)


def read_pgm(path: Path):
    data = path.read_bytes()
    fields = re.match(rb"P5\s+(\d+)\s+(\d+)\s+(\d+)\s", data)
    width, height = int(fields.group(1)), int(fields.group(2))
    return width, height, data[fields.end():]


def scanned_pdf(text: Path, work: Path, count: int) -> bytes:
    run(["pdftoppm", "-r", "300", "-gray", str(text), str(work / "scan")])
    images = sorted(work.glob("scan-*.pgm"))
    assert len(images) == count, images
    kids = " ".join("%d 0 R" % (3 + 3 * i) for i in range(count)).encode()
    objects = [b"<< /Type /Catalog /Pages 2 0 R >>", b"<< /Type /Pages /Kids [" + kids + b"] /Count %d >>" % count]
    for image in images:
        width, height, pixels = read_pgm(image)
        first = len(objects) + 1
        objects.append(b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /XObject << /Im0 %d 0 R >> >> "
                       b"/Contents %d 0 R >>" % (first + 2, first + 1))
        objects.append(stream(b"", b"q 612 0 0 792 0 0 cm /Im0 Do Q"))
        objects.append(stream(b"/Type /XObject /Subtype /Image /Width %d /Height %d /ColorSpace /DeviceGray "
                              b"/BitsPerComponent 8 /Filter /FlateDecode" % (width, height), zlib.compress(pixels, 6)))
        image.unlink()
    return pdf_from_objects(objects)


def words_of(text: str):
    return collections.Counter(w for w in (re.sub(r"[^\w%.,:-]", "", t).strip(".,:").lower() for t in text.split()) if w)


def recall(truth: collections.Counter, output: Path) -> float:
    found = words_of(subprocess.run(["pdftotext", str(output), "-"], check=True, capture_output=True, text=True).stdout)
    hits = sum(min(n, found[w]) for w, n in truth.items())
    return hits / sum(truth.values())


def time_quorvane(build: Path, scanned: Path, output: Path) -> float:
    requests = [
        {"id": 1, "cmd": "pdf_open", "args": {"path": str(scanned)}},
        {"id": 2, "cmd": "pdf_ocr_start", "args": {"doc": 1, "options": {"language": "eng"}, "onEvent": {"__channel": 1}}},
        {"cmd": "@wait", "args": {"channel": 1}},
        {"id": 3, "cmd": "pdf_save_as", "args": {"doc": 1, "path": str(output)}},
    ]
    start = time.perf_counter()
    done = run([str(build / "quorvane-cmd")], input="".join(json.dumps(r) + "\n" for r in requests),
               capture_output=True, text=True)
    elapsed = time.perf_counter() - start
    lines = [json.loads(l) for l in done.stdout.splitlines() if l]
    final = [l for l in lines if l.get("channel") == 1][-1]["event"]
    saved = [l for l in lines if l.get("id") == 3][0]
    if final.get("type") != "done" or "ok" not in saved:
        sys.exit("Quorvane failed: %s %s" % (final, saved))
    return elapsed


def time_ocrmypdf(scanned: Path, output: Path) -> float:
    start = time.perf_counter()
    run(["ocrmypdf", "--skip-text", "-l", "eng", "--optimize", "0", str(scanned), str(output)],
        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return time.perf_counter() - start


def ensure_ocrmypdf():
    if shutil.which("ocrmypdf"):
        return
    sudo = [] if os.geteuid() == 0 else ["sudo"]
    run(sudo + ["apt-get", "install", "-y", "-qq", "--no-install-recommends", "ocrmypdf"],
        env=dict(os.environ, DEBIAN_FRONTEND="noninteractive"))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", default=str(ROOT / "build"))
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--pages", type=int, default=20)
    args = parser.parse_args()
    build = Path(args.build)
    ensure_ocrmypdf()
    run(["cmake", "--build", str(build), "--target", "quorvane-cmd"], stdout=subprocess.DEVNULL)

    work = build / "bench-ocr"
    shutil.rmtree(work, ignore_errors=True)
    work.mkdir(parents=True)
    pages = text_pages(args.pages)
    (work / "text.pdf").write_bytes(text_pdf(pages))
    scanned = work / "scanned.pdf"
    scanned.write_bytes(scanned_pdf(work / "text.pdf", work, args.pages))
    truth = words_of("\n".join(" ".join(lines) for lines in pages))

    best = {"quorvane": float("inf"), "ocrmypdf": float("inf")}
    for round_number in range(args.runs):
        best["quorvane"] = min(best["quorvane"], time_quorvane(build, scanned, work / "quorvane.pdf"))
        best["ocrmypdf"] = min(best["ocrmypdf"], time_ocrmypdf(scanned, work / "ocrmypdf.pdf"))
        print("round %d: quorvane %.2f s, ocrmypdf %.2f s" % (round_number + 1, best["quorvane"], best["ocrmypdf"]),
              file=sys.stderr)

    recalls = {"quorvane": recall(truth, work / "quorvane.pdf"), "ocrmypdf": recall(truth, work / "ocrmypdf.pdf")}
    print("%d pages, %d ground-truth words, %d CPUs, best of %d" % (args.pages, sum(truth.values()), os.cpu_count(), args.runs))
    print("| tool | s | s/page | pages/s | word recall |")
    print("|---|---|---|---|---|")
    for tool in ("quorvane", "ocrmypdf"):
        print("| %s | %.2f | %.3f | %.2f | %.1f%% |" % (tool, best[tool], best[tool] / args.pages,
                                                     args.pages / best[tool], 100 * recalls[tool]))
    ratio = best["ocrmypdf"] / best["quorvane"]
    print("Quorvane pages/s / ocrmypdf pages/s: %.2fx (goal: at least 3x at equal recall)" % ratio)


if __name__ == "__main__":
    main()
