"""print_window prints the window's page; in test mode into a PDF file.

Printing a document from the toolbar puts every page on its own sheet whole,
scaled down to fit and centred; a page too large for one image at the print
resolution prints at the highest resolution the render limit allows. The
printed sheets are compared with the source pages drawn by poppler."""

import subprocess
import time
import unittest

from selenium.webdriver.common.by import By

from harness import App, DisplayTestCase, fresh_dir, wait_until, write_pdf

PAGE_DRAWN = ("(() => { const c = document.querySelector('.pdf-page[data-page=\"0\"] canvas.pdf-base');"
              " return c !== null && c.style.opacity === '1'; })()")
SHEET_DPI = 40


def framed_page_content(width, height, title, mark):
    """A black frame along the page's edges, a title near the top left and a
    grey block whose place (mark 0, 1, 2) tells the pages apart."""
    x = width * (0.15 + 0.25 * mark)
    return (f"0 g 0 0 {width} 8 re f 0 {height - 8} {width} 8 re f 0 0 8 {height} re f {width - 8} 0 8 {height} re f "
            f"0.4 g {x} {height * 0.3} {width * 0.2} {height * 0.3} re f "
            f"0 g BT /F1 {width / 25:.1f} Tf 24 {height - 24 - width / 25:.1f} Td ({title}) Tj ET").encode()


def make_framed_pdf(path, pages):
    """pages: (width, height, title) per page, in points."""
    objects = [b"<</Type/Catalog/Pages 2 0 R>>", None, b"<</Type/Font/Subtype/Type1/BaseFont/Helvetica>>"]
    kids = []
    for mark, (width, height, title) in enumerate(pages):
        content = framed_page_content(width, height, title, mark)
        objects.append(b"<</Length %d>>stream\n" % len(content) + content + b"\nendstream")
        objects.append(b"<</Type/Page/Parent 2 0 R/MediaBox[0 0 %d %d]/Resources<</Font<</F1 3 0 R>>>>"
                       b"/Contents %d 0 R>>" % (width, height, len(objects)))
        kids.append(len(objects))
    objects[1] = b"<</Type/Pages/Kids[" + b" ".join(b"%d 0 R" % k for k in kids) + b"]/Count %d>>" % len(kids)
    return write_pdf(path, objects)


def grey_image(command):
    """Runs a poppler command writing one PGM image to stdout: (width, height, rows of bytes)."""
    data = subprocess.run(command, check=True, capture_output=True, timeout=60).stdout
    magic, size, depth, pixels = data.split(b"\n", 3)
    assert magic == b"P5" and depth == b"255", "an 8-bit PGM image"
    width, height = map(int, size.split())
    return width, height, [pixels[y * width:(y + 1) * width] for y in range(height)]


def ink_box(image, threshold=128):
    """The smallest box (left, top, right, bottom; inclusive) holding the dark pixels."""
    _, _, rows = image
    ys = [y for y, row in enumerate(rows) if min(row) < threshold]
    xs = [x for row in rows for x, value in enumerate(row) if value < threshold]
    return min(xs), ys[0], max(xs), ys[-1]


def blocks(image, count=8):
    """The image's mean grey in count x count blocks."""
    width, height, rows = image
    means = []
    for by in range(count):
        for bx in range(count):
            cells = [rows[y][x] for y in range(by * height // count, (by + 1) * height // count)
                     for x in range(bx * width // count, (bx + 1) * width // count)]
            means.append(sum(cells) / max(1, len(cells)))
    return means


class PrintTest(DisplayTestCase):
    def test_print_window_writes_the_page_to_a_pdf_file(self):
        home = fresh_dir("homes", "print")
        target = home / "printed.pdf"
        app = App(self.display, home, args=[f"--print-to-file={target}"]).start()
        try:
            # What the interface prints: the print root with one page image.
            app.js("""
                const canvas = document.createElement("canvas");
                Object.assign(canvas, {width: 200, height: 100});
                canvas.getContext("2d").fillRect(10, 10, 80, 40);
                const root = document.createElement("div");
                root.id = "print-root";
                const block = document.createElement("div");
                const image = new Image();
                image.src = canvas.toDataURL("image/png");
                block.appendChild(image);
                root.appendChild(block);
                document.body.appendChild(root);
                return image.decode();
            """)
            self.assertEqual(app.call("print_window"), {"ok": None})
            wait_until(lambda: target.exists() and target.stat().st_size > 0, message="the printed file")
            data = target.read_bytes()
            self.assertTrue(data.startswith(b"%PDF-"))
            self.assertIn(b"%%EOF", data[-1024:])
        finally:
            app.quit()

    def test_every_page_prints_whole_scaled_to_fit_and_centred(self):
        home = fresh_dir("homes", "print-document")
        pages = [(612, 792, "Specialization of printed pages keeps the whole title"),
                 (792, 612, "A landscape page"),
                 (1728, 2592, "A 24 x 36 inch drawing")]  # 3600 x 5400 pixels at 150 dpi: above the limit
        source = make_framed_pdf(home / "files" / "Paper.pdf", pages)
        target = home / "printed.pdf"
        app = App(self.display, home, args=[str(source), f"--print-to-file={target}"]).start()
        try:
            app.wait_for(PAGE_DRAWN, timeout=30)
            app.driver.find_element(By.CSS_SELECTOR, ".toolbar [aria-label=Print]").click()
            wait_until(lambda: target.exists() and target.read_bytes().rstrip().endswith(b"%%EOF"), timeout=90,
                       message="the printed file")
            time.sleep(0.5)
            self.assertEqual(app.js("return document.querySelector('.toast') === null"), True, "no print failure")
            app.screenshot("print-document")
        finally:
            app.quit()

        count = subprocess.run(["pdfinfo", str(target)], capture_output=True, text=True, check=True).stdout
        self.assertIn(f"Pages:           {len(pages)}", count)
        for index, (width, height, _) in enumerate(pages):
            with self.subTest(page=index + 1):
                sheet = grey_image(["pdftoppm", "-gray", "-r", str(SHEET_DPI), "-f", str(index + 1),
                                    "-l", str(index + 1), str(target)])
                sheet_width, sheet_height, _ = sheet
                left, top, right, bottom = ink_box(sheet)
                # The frame is the page's edge: the whole page is on the sheet, nothing cut.
                self.assertGreater(left, 0)
                self.assertGreater(top, 0)
                self.assertLess(right, sheet_width - 1)
                self.assertLess(bottom, sheet_height - 1)
                shown_width, shown_height = right - left + 1, bottom - top + 1
                self.assertAlmostEqual(shown_width / shown_height, width / height, delta=0.03)
                # Scaled to fit: it fills the sheet in one direction (within the printer's margins).
                self.assertGreater(max(shown_width / sheet_width, shown_height / sheet_height), 0.85)
                # Centred.
                self.assertLessEqual(abs(left - (sheet_width - 1 - right)), 3)
                self.assertLessEqual(abs(top - (sheet_height - 1 - bottom)), 3)
                # The same drawing as the source page at that size.
                drawn = grey_image(["pdftoppm", "-gray", "-f", str(index + 1), "-l", str(index + 1),
                                    "-scale-to-x", str(shown_width), "-scale-to-y", str(shown_height), str(source)])
                crop = (shown_width, shown_height, [row[left:right + 1] for row in sheet[2][top:bottom + 1]])
                difference = max(abs(a - b) for a, b in zip(blocks(crop), blocks(drawn)))
                self.assertLess(difference, 24, "the printed page shows the source page")


if __name__ == "__main__":
    unittest.main()
