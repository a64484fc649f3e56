"""PDF files handed to the program from outside the page: start-up arguments,
a second launch's arguments and files the desktop asks it to open."""

import os
import subprocess
import unittest

from harness import APP, App, DisplayTestCase, fresh_dir, wait_until

MINIMAL_PDF = (b"%PDF-1.4\n1 0 obj<</Type/Catalog/Pages 2 0 R>>endobj\n"
               b"2 0 obj<</Type/Pages/Kids[]/Count 0>>endobj\ntrailer<</Root 1 0 R>>\n%%EOF\n")


def make_pdf(path):
    path.parent.mkdir(parents=True, exist_ok=True)
    path.write_bytes(MINIMAL_PDF)
    return path


class OpenedFilesTest(DisplayTestCase):
    def opened(self, app):
        return app.js("return window.openedFiles")

    def test_start_up_arguments_are_filtered(self):
        home = fresh_dir("homes", "opened-start")
        files = home / "files"
        a = make_pdf(files / "a.pdf")
        b = make_pdf(files / "b.PDF")
        dash = make_pdf(files / "-x.pdf")
        (files / "notes.txt").write_text("not a pdf")
        (files / "folder.pdf").mkdir()
        relative = make_pdf(files / "sub" / "rel.pdf")
        many = [make_pdf(files / "many" / f"{i:02}.pdf") for i in range(40)]
        args = [str(a), "--verbose", str(files / "-x.pdf"), "-x.pdf", str(files / "notes.txt"),
                str(files / "missing.pdf"), str(files / "folder.pdf"), str(a), str(b), "sub/rel.pdf"]
        args += [str(p) for p in many]

        app = App(self.display, home, args=args, cwd=files).start()
        try:
            # Options and a relative "-x.pdf" are dropped, the absolute path of
            # the same file is not. The rule stops after 32 kept arguments (the
            # repeated a.pdf among them); the queue holds each path once.
            expected = [str(a), str(dash), str(b), str(relative)] + [str(p) for p in many[:27]]
            self.assertEqual(self.opened(app), [{"reason": "start", "paths": expected}])
            # The queue was drained by the page.
            self.assertEqual(app.call("opened_files_take"), {"ok": []})
        finally:
            app.quit()

    def test_second_launch_hands_its_files_to_the_running_instance(self):
        home = fresh_dir("homes", "opened-second")
        first_dir = home / "first"
        first_dir.mkdir()
        second_dir = home / "second"
        rel = make_pdf(second_dir / "docs" / "report.pdf")
        up = make_pdf(home / "up.pdf")
        # The same names exist beside the first instance: they must not be the ones taken.
        make_pdf(first_dir / "docs" / "report.pdf")

        app = App(self.display, home, cwd=first_dir).start()
        try:
            self.assertEqual(self.opened(app), [{"reason": "start", "paths": []}])
            launch = subprocess.run([str(APP), "docs/report.pdf", "../up.pdf", "docs/report.pdf", "gone.pdf"],
                                    cwd=second_dir, env=app.env, timeout=30,
                                    stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
            self.assertEqual(launch.returncode, 0, launch.stdout.decode(errors="replace"))
            app.wait_for("window.openedFiles.length === 2")
            # Relative to the second launch's folder, made absolute as given
            # (".." is not folded away: a link in the path could change its meaning).
            self.assertEqual(self.opened(app)[1],
                             {"reason": "event", "paths": [str(rel), str(second_dir / ".." / "up.pdf")]})
            self.assertTrue(os.path.samefile(self.opened(app)[1]["paths"][1], up))

            # Without files the event still comes, and the queue is empty.
            subprocess.run([str(APP)], cwd=second_dir, env=app.env, timeout=30, check=True,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            app.wait_for("window.openedFiles.length === 3")
            self.assertEqual(self.opened(app)[2], {"reason": "event", "paths": []})
        finally:
            app.quit()

    def test_files_the_desktop_opens_arrive_as_local_paths(self):
        home = fresh_dir("homes", "opened-desktop")
        spaced = make_pdf(home / "with space.pdf")
        text = home / "notes.txt"
        text.write_text("x")
        app = App(self.display, home).start()
        try:
            uris = [spaced.as_uri(), text.as_uri(), "https://example.org/remote.pdf"]
            subprocess.run(["gdbus", "call", "--session", "--dest", "app.quorvane.pdf",
                            "--object-path", "/app/quorvane/pdf", "--method", "org.freedesktop.Application.Open",
                            str(uris), "{}"], env=app.env, timeout=30, check=True, stdout=subprocess.DEVNULL)
            app.wait_for("window.openedFiles.length === 2")
            self.assertEqual(self.opened(app)[1], {"reason": "event", "paths": [str(spaced)]})
        finally:
            app.quit()


if __name__ == "__main__":
    unittest.main()
