#!/usr/bin/env python3
"""Optimisation benchmark of Quorvane PDF, run by hand (never part of the tests).

    bench/optimize_bench.py [--build DIR] [--documents scan-gray,...] [--tools "gs /ebook",...]

Builds quorvane-cmd and the document generator if needed and makes the set:

- scan-gray: the render benchmark's 20 scanned pages (300 dpi gray JPEG);
- scan-rgb: 3 Letter pages, each one 300 dpi RGB Flate image (2550 x 3300)
  of flat colour bands 50 pixels wide, without noise (Flate's best case);
- scan-color: 3 Letter pages, each one 300 dpi RGB Flate image of a colour
  scan with a photo, dark blue word blocks and sensor noise;
- office: 12 pages of text in two whole embedded TrueType fonts (DejaVu Sans,
  Liberation Serif) as Identity-H CID fonts, as office programs write them;
- compressed: the render benchmark's text set after qpdf --object-streams=
  generate --compression-level=9 (nothing left to gain losslessly).

Each document is optimised by quorvane-cmd ("pdf_optimize_start" at "small",
"balanced" and "high", written to a new file), by qpdf --object-streams=
generate --recompress-flate --compression-level=9, by Ghostscript's pdfwrite
at /screen, /ebook and /printer, and by mutool clean -gggz. For each output it
prints the size (as a share of the input), the wall time and the PSNR of
pdftoppm renders (first three pages, gray, at 50 dpi and at 150 dpi) against
the input's: the coarse render averages away what the finer one still shows.
Needs ghostscript and mupdf-tools (apt-get install ghostscript mupdf-tools).
"""

import argparse
import json
import math
import operator
import random
import struct
import subprocess
import sys
import time
import zlib
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
FONTS = ["/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
         "/usr/share/fonts/truetype/liberation2/LiberationSerif-Regular.ttf"]


def run(command, **kwargs):
    return subprocess.run(command, check=True, **kwargs)


def pdf_file(objects):
    """A PDF of object bodies (bytes); object 1 is the catalog."""
    out = bytearray(b"%PDF-1.4\n%\xe2\xe3\xcf\xd3\n")
    offsets = []
    for number, body in enumerate(objects, 1):
        offsets.append(len(out))
        out += b"%d 0 obj\n" % number + body + b"\nendobj\n"
    xref = len(out)
    out += b"xref\n0 %d\n0000000000 65535 f \n" % (len(objects) + 1)
    for offset in offsets:
        out += b"%010d 00000 n \n" % offset
    out += b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (len(objects) + 1, xref)
    return bytes(out)


def stream(entries, data):
    return b"<< " + entries + b" /Length %d >>\nstream\n" % len(data) + data + b"\nendstream"


def cmap_format4(font):
    """Unicode BMP code point -> glyph id from a font's format 4 cmap."""
    count = struct.unpack(">H", font[4:6])[0]
    tables = {font[12 + 16 * i:16 + 16 * i]: struct.unpack(">II", font[20 + 16 * i:28 + 16 * i]) for i in range(count)}
    base = tables[b"cmap"][0]
    for i in range(struct.unpack(">H", font[base + 2:base + 4])[0]):
        platform, encoding, offset = struct.unpack(">HHI", font[base + 4 + 8 * i:base + 12 + 8 * i])
        sub = base + offset
        if platform == 3 and encoding == 1 and struct.unpack(">H", font[sub:sub + 2])[0] == 4:
            segments = struct.unpack(">H", font[sub + 6:sub + 8])[0] // 2
            ends = struct.unpack(">%dH" % segments, font[sub + 14:sub + 14 + 2 * segments])
            at = sub + 16 + 2 * segments
            starts = struct.unpack(">%dH" % segments, font[at:at + 2 * segments])
            deltas = struct.unpack(">%dh" % segments, font[at + 2 * segments:at + 4 * segments])
            ranges_at = at + 4 * segments
            ranges = struct.unpack(">%dH" % segments, font[ranges_at:ranges_at + 2 * segments])
            mapping = {}
            for s in range(segments):
                for c in range(starts[s], min(ends[s], 0x2FF) + 1):
                    if ranges[s] == 0:
                        glyph = (c + deltas[s]) & 0xFFFF
                    else:
                        where = ranges_at + 2 * s + ranges[s] + 2 * (c - starts[s])
                        glyph = struct.unpack(">H", font[where:where + 2])[0]
                        glyph = (glyph + deltas[s]) & 0xFFFF if glyph else 0
                    if glyph:
                        mapping[c] = glyph
            return mapping
    sys.exit("no format 4 cmap in a benchmark font")


WORDS = ("the quarterly report shows revenue growth across all regions while operating costs remained "
         "stable and the board approved further investment in research development and training").split()


def office_pdf():
    objects = [b"<< /Type /Catalog /Pages 2 0 R >>", None]
    font_refs = []
    maps = []
    for path in FONTS:
        program = Path(path).read_bytes()
        mapping = cmap_format4(program)
        maps.append(mapping)
        first = len(objects) + 1
        tounicode = "".join("<%04X> <%04X>\n" % (g, c) for c, g in sorted(mapping.items())[:100])
        cmap = ("/CIDInit /ProcSet findresource begin 12 dict begin begincmap 1 begincodespacerange <0000> <FFFF> "
                "endcodespacerange %d beginbfchar\n%sendbfchar endcmap end end" % (min(100, len(mapping)), tounicode))
        objects += [
            b"<< /Type /Font /Subtype /Type0 /BaseFont /F%d /Encoding /Identity-H /DescendantFonts [%d 0 R] "
            b"/ToUnicode %d 0 R >>" % (first, first + 1, first + 4),
            b"<< /Type /Font /Subtype /CIDFontType2 /BaseFont /F%d /CIDSystemInfo << /Registry (Adobe) /Ordering "
            b"(Identity) /Supplement 0 >> /FontDescriptor %d 0 R /DW 550 /CIDToGIDMap /Identity >>" % (first, first + 2),
            b"<< /Type /FontDescriptor /FontName /F%d /Flags 32 /FontBBox [-1000 -400 2000 1200] /ItalicAngle 0 "
            b"/Ascent 900 /Descent -250 /CapHeight 700 /StemV 80 /FontFile2 %d 0 R >>" % (first, first + 3),
            stream(b"/Filter /FlateDecode /Length1 %d" % len(program), zlib.compress(program, 6)),
            stream(b"", cmap.encode()),
        ]
        font_refs.append(first)
    kids = []
    for page in range(12):
        lines = []
        for line in range(45):
            which = (line // 15) % 2
            words = " ".join(WORDS[(page * 7 + line * 3 + k) % len(WORDS)] for k in range(11))
            shown = "".join("%04X" % maps[which].get(ord(ch), 0) for ch in words)
            lines.append("BT /F%d 10 Tf 60 %d Td <%s> Tj ET" % (which + 1, 740 - 15 * line, shown))
        content = stream(b"/Filter /FlateDecode", zlib.compress("\n".join(lines).encode(), 6))
        objects.append(content)
        objects.append(b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 %d 0 R "
                       b"/F2 %d 0 R >> >> /Contents %d 0 R >>" % (font_refs[0], font_refs[1], len(objects)))
        kids.append(len(objects))
    objects[1] = b"<< /Type /Pages /Kids [%s] /Count %d >>" % (b" ".join(b"%d 0 R" % k for k in kids), len(kids))
    return pdf_file(objects)


def image_pages_pdf(width: int, height: int, page_pixels):
    """Letter pages, each covered by one Flate-compressed RGB image of
    width x height pixels (bytes from page_pixels, one item a page)."""
    objects = [b"<< /Type /Catalog /Pages 2 0 R >>", None]
    kids = []
    for pixels in page_pixels:
        objects.append(stream(b"/Type /XObject /Subtype /Image /Width %d /Height %d /ColorSpace /DeviceRGB "
                              b"/BitsPerComponent 8 /Filter /FlateDecode" % (width, height), zlib.compress(pixels, 6)))
        objects.append(stream(b"", b"q 612 0 0 792 0 0 cm /Im Do Q"))
        objects.append(b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /XObject << /Im %d 0 R "
                       b">> >> /Contents %d 0 R >>" % (len(objects) - 1, len(objects)))
        kids.append(len(objects))
    objects[1] = b"<< /Type /Pages /Kids [%s] /Count %d >>" % (b" ".join(b"%d 0 R" % k for k in kids), len(kids))
    return pdf_file(objects)


def rgb_scan_pixels(page: int, width: int, height: int):
    rows = []
    for y in range(height):
        shade = (y * 200 // height + page * 20) & 0xFF
        row = bytearray(width * 3)
        for x in range(0, width, 50):
            value = (shade + (x * 37 + y * 11) % 23) & 0xFF
            row[x * 3:(x + 50) * 3] = bytes((value, (value + x // 50) & 0xFF, 255 - value)) * 50
        rows.append(bytes(row))
    return b"".join(rows)


def scan_rgb_pdf():
    width, height = 2550, 3300
    return image_pages_pdf(width, height, (rgb_scan_pixels(page, width, height) for page in range(3)))


def color_scan_rows(page: int, width: int, height: int):
    """A 300 dpi colour scan as a scanner delivers it: tinted paper, a photo
    of smooth colour fields, lines of dark blue word blocks, and sensor noise
    of +-4 on every sample (which Flate cannot squeeze out)."""
    rng = random.Random(page)
    pool = [bytes(b % 9 for b in rng.randbytes(width * 3 + 900)) for _ in range(61)]
    photo_left, photo_top, photo_width, photo_height = 300, 1500, 1950, 1350
    columns = [[int(60 * math.sin(x / (170 + 40 * c) + page + c)) for x in range(photo_width)] for c in range(3)]
    for y in range(height):
        paper = (246 - y * 6 // height, 242 - y * 6 // height, 232 - y * 6 // height)
        row = bytearray(bytes(paper) * width)
        if photo_top <= y < photo_top + photo_height:
            v = y - photo_top
            lift = [int(50 * math.cos(v / (130 + 50 * c) - c)) for c in range(3)]
            for c in range(3):
                base = 128 + lift[c]
                row[photo_left * 3 + c:(photo_left + photo_width) * 3:3] = bytes(base + d for d in columns[c])
        elif 300 <= y < photo_top - 60 and (y - 300) % 62 < 34:
            line = (y - 300) // 62
            word = random.Random(page * 1000 + line)
            x = 250 + word.randrange(20)
            while x < width - 560:
                length = word.randrange(40, 260)
                row[x * 3:(x + length) * 3] = bytes((30, 40, 90)) * length
                x += length + word.randrange(18, 40)
        shift = 3 * rng.randrange(300)
        noise = pool[y % len(pool)][shift:shift + width * 3]
        yield bytes(map(operator.add, row, noise))


def scan_color_pdf():
    width, height = 2550, 3300
    return image_pages_pdf(width, height, (b"".join(color_scan_rows(page, width, height)) for page in range(3)))


def prepare(build: Path):
    run(["cmake", "--build", str(build), "--target", "quorvane-cmd", "make_bench_pdfs"], stdout=subprocess.DEVNULL)
    data = build / "bench-data"
    if not (data / "scanned.pdf").exists():
        run([str(build / "bench" / "make_bench_pdfs"), str(data)])
    sets = data / "optimize"
    sets.mkdir(parents=True, exist_ok=True)
    documents = {"scan-gray": data / "scanned.pdf"}
    if not (sets / "scan-rgb.pdf").exists():
        (sets / "scan-rgb.pdf").write_bytes(scan_rgb_pdf())
    documents["scan-rgb"] = sets / "scan-rgb.pdf"
    if not (sets / "scan-color.pdf").exists():
        (sets / "scan-color.pdf").write_bytes(scan_color_pdf())
    documents["scan-color"] = sets / "scan-color.pdf"
    if not (sets / "office.pdf").exists():
        (sets / "office.pdf").write_bytes(office_pdf())
    documents["office"] = sets / "office.pdf"
    if not (sets / "compressed.pdf").exists():
        run(["qpdf", "--object-streams=generate", "--compression-level=9", "--recompress-flate",
             str(data / "text.pdf"), str(sets / "compressed.pdf")])
    documents["compressed"] = sets / "compressed.pdf"
    return documents


def quorvane(build: Path, level: str):
    def command(source: Path, target: Path):
        requests = [
            {"id": "open", "cmd": "pdf_open", "args": {"path": str(source)}},
            {"id": "go", "cmd": "pdf_optimize_start",
             "args": {"doc": 1, "options": {"level": level, "path": str(target)}, "onEvent": {"__channel": 1}}},
            {"cmd": "@wait", "args": {"channel": 1}},
        ]
        return [str(build / "quorvane-cmd")], "".join(json.dumps(r) + "\n" for r in requests)
    return command


def tool(*arguments):
    def command(source: Path, target: Path):
        return [a.replace("{in}", str(source)).replace("{out}", str(target)) for a in arguments], None
    return command


TOOLS = [
    ("quorvane small", None, "small"),
    ("quorvane balanced", None, "balanced"),
    ("quorvane high", None, "high"),
    ("qpdf lossless", tool("qpdf", "--object-streams=generate", "--recompress-flate", "--compression-level=9",
                           "{in}", "{out}"), None),
    ("gs /screen", tool("gs", "-q", "-dBATCH", "-dNOPAUSE", "-sDEVICE=pdfwrite", "-dPDFSETTINGS=/screen",
                        "-sOutputFile={out}", "{in}"), None),
    ("gs /ebook", tool("gs", "-q", "-dBATCH", "-dNOPAUSE", "-sDEVICE=pdfwrite", "-dPDFSETTINGS=/ebook",
                       "-sOutputFile={out}", "{in}"), None),
    ("gs /printer", tool("gs", "-q", "-dBATCH", "-dNOPAUSE", "-sDEVICE=pdfwrite", "-dPDFSETTINGS=/printer",
                         "-sOutputFile={out}", "{in}"), None),
    ("mutool -gggz", tool("mutool", "clean", "-gggz", "{in}", "{out}"), None),
]


RENDER_DPI = (50, 150)


def gray_pages(pdf: Path, prefix: Path, dpi: int):
    for old in prefix.parent.glob(prefix.name + "-*.pgm"):
        old.unlink()
    run(["pdftoppm", "-r", str(dpi), "-gray", "-f", "1", "-l", "3", str(pdf), str(prefix)],
        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    pages = []
    for path in sorted(prefix.parent.glob(prefix.name + "-*.pgm")):
        data = path.read_bytes()
        fields = data.split(maxsplit=3)
        # The samples are the file's last width x height bytes (splitting
        # after the header would also eat leading samples of value 9 to 13
        # or 32).
        pages.append(data[-int(fields[1]) * int(fields[2]):])
    return pages


def psnr(reference, pages):
    if len(reference) != len(pages):
        return 0.0
    total = 0
    count = 0
    for a, b in zip(reference, pages):
        if len(a) != len(b):
            return 0.0
        difference = list(map(operator.sub, a, b))
        total += sum(map(operator.mul, difference, difference))
        count += len(a)
    if total == 0:
        return math.inf
    return 10 * math.log10(255 * 255 / (total / count))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", default=str(ROOT / "build"))
    parser.add_argument("--documents", help="comma-separated names to run (default: all)")
    parser.add_argument("--tools", help="comma-separated tool labels to run (default: all)")
    arguments = parser.parse_args()
    build = Path(arguments.build).resolve()
    documents = prepare(build)
    if arguments.documents:
        wanted = arguments.documents.split(",")
        documents = {name: path for name, path in documents.items() if name in wanted}
    tools = TOOLS
    if arguments.tools:
        wanted = arguments.tools.split(",")
        tools = [entry for entry in TOOLS if entry[0] in wanted]
    out = build / "bench-data" / "optimize-out"
    out.mkdir(parents=True, exist_ok=True)
    print("| document | tool | size | of input | time s | PSNR 50 dpi | PSNR 150 dpi |")
    print("|---|---|---|---|---|---|---|")
    for name, source in documents.items():
        references = [gray_pages(source, out / f"reference{dpi}", dpi) for dpi in RENDER_DPI]
        print(f"| {name} | (input) | {source.stat().st_size:,} | 100 % | | | |")
        for label, command, level in tools:
            target = out / f"{name}-{label.replace(' ', '-').replace('/', '')}.pdf"
            target.unlink(missing_ok=True)
            argv, stdin = (quorvane(build, level) if level else command)(source, target)
            start = time.perf_counter()
            subprocess.run(argv, input=stdin, capture_output=True, text=stdin is not None, check=False)
            elapsed = time.perf_counter() - start
            if not target.exists():
                print(f"| {name} | {label} | failed | | {elapsed:.2f} | | |")
                continue
            size = target.stat().st_size
            shown = []
            for dpi, reference in zip(RENDER_DPI, references):
                quality = psnr(reference, gray_pages(target, out / "check", dpi))
                shown.append("identical" if math.isinf(quality) else f"{quality:.1f}")
            print(f"| {name} | {label} | {size:,} | {100 * size / source.stat().st_size:.1f} % | {elapsed:.2f} | "
                  f"{' | '.join(shown)} |", flush=True)


if __name__ == "__main__":
    main()
