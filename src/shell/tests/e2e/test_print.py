"""print_window prints the window's page; in test mode into a PDF file."""

import unittest

from harness import App, DisplayTestCase, fresh_dir, wait_until


class PrintTest(DisplayTestCase):
    def test_print_window_writes_the_page_to_a_pdf_file(self):
        home = fresh_dir("homes", "print")
        target = home / "printed.pdf"
        app = App(self.display, home, args=[f"--print-to-file={target}"]).start()
        try:
            self.assertEqual(app.call("print_window"), {"ok": None})
            wait_until(lambda: target.exists() and target.stat().st_size > 0, message="the printed file")
            data = target.read_bytes()
            self.assertTrue(data.startswith(b"%PDF-"))
            self.assertIn(b"%%EOF", data[-1024:])
        finally:
            app.quit()


if __name__ == "__main__":
    unittest.main()
