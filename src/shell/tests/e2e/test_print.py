"""print_window prints the window's page; in test mode into a PDF file."""

import unittest

from harness import App, DisplayTestCase, fresh_dir, wait_until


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


if __name__ == "__main__":
    unittest.main()
