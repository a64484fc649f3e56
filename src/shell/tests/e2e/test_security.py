"""What the page may not do: unlisted shell operations, URLs the opener does
not accept, inline script, other origins, new windows, unknown files."""

import time
import unittest

from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys

from harness import App, DisplayTestCase, fresh_dir, wait_until

POLICY = ("default-src 'self'; script-src 'self'; style-src 'self' 'unsafe-inline'; "
          "font-src 'self' data:; img-src 'self' data: blob:; connect-src 'self'; "
          "frame-src 'none'; object-src 'none'; base-uri 'none'; form-action 'none'")


def install_fake_url_handler(home):
    """Makes a script the system's handler of http, https and mailto URLs; it
    appends each URL it is given to opened-urls.txt in the home folder."""
    record = home / "opened-urls.txt"
    script = home / "fake-opener.sh"
    script.write_text(f'#!/bin/sh\nprintf "%s\\n" "$1" >> "{record}"\n')
    script.chmod(0o755)
    applications = home / "data" / "applications"
    applications.mkdir(parents=True, exist_ok=True)
    schemes = ["http", "https", "mailto", "tel", "file"]
    (applications / "fake-opener.desktop").write_text(
        f"[Desktop Entry]\nType=Application\nName=Fake opener\nExec={script} %u\n"
        "MimeType=" + "".join(f"x-scheme-handler/{s};" for s in schemes) + "\n")
    config = home / "config"
    config.mkdir(parents=True, exist_ok=True)
    (config / "mimeapps.list").write_text(
        "[Default Applications]\n" + "".join(f"x-scheme-handler/{s}=fake-opener.desktop\n" for s in schemes))
    return record


class SecurityTest(DisplayTestCase):
    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        home = fresh_dir("homes", "security")
        cls.opened_urls = install_fake_url_handler(home)
        cls.app = App(cls.display, home).start()

    def test_shell_operations_outside_the_permission_list_are_refused(self):
        for operation in ["plugin:window|set_size", "plugin:window|set_always_on_top",
                          "plugin:shell|execute", "plugin:fs|read_file", "window|set_title"]:
            with self.subTest(operation=operation):
                self.assertEqual(self.app.shell(operation, {}),
                                 {"err": f'{operation} not allowed on window "main"'})
        # A listed operation runs.
        self.assertEqual(self.app.shell("plugin:window|set_title", {"title": "Report.pdf"}), {"ok": None})
        self.assertEqual(self.app.shell("plugin:window|title"), {"ok": "Report.pdf"})
        self.app.shell("plugin:window|set_title", {"title": "Quorvane PDF"})

    def test_opener_refuses_tel_and_file_urls_and_opens_web_and_mail_urls(self):
        refusal = {"err": "the URL opener accepts only http, https and mailto URLs"}
        for url in ["tel:+15551234", "file:///etc/hostname", "javascript:alert(1)", "quorvane://app/x"]:
            with self.subTest(url=url):
                self.assertEqual(self.app.shell("plugin:opener|open_url", {"url": url}), refusal)
        accepted = ["https://example.org/help", "mailto:help@example.org"]
        for url in accepted:
            self.assertEqual(self.app.shell("plugin:opener|open_url", {"url": url}), {"ok": None})
        # Links meant for a new window go to the opener when clicked, with the
        # same check.
        for number, url in enumerate(["tel:+15550000", "https://example.org/linked"]):
            self.app.js("""
                const link = document.createElement("a");
                link.id = "link" + arguments[1]; link.href = arguments[0]; link.target = "_blank";
                link.textContent = "link"; document.body.appendChild(link);
            """, url, number)
            self.app.driver.find_element(By.ID, f"link{number}").click()
        accepted.append("https://example.org/linked")
        wait_until(lambda: self.opened_urls.exists() and
                   len(self.opened_urls.read_text().splitlines()) == len(accepted),
                   message="the system's URL handler")
        self.assertEqual(sorted(self.opened_urls.read_text().splitlines()), sorted(accepted))
        self.assertEqual(len(self.app.driver.window_handles), 1)

    def test_z_links_clicked_with_ctrl_or_shift_go_to_the_opener_and_with_alt_or_meta_do_not(self):
        # Runs last: it adds to the URLs the other opener test counts.
        cases = [(Keys.CONTROL, True), (Keys.SHIFT, True), (Keys.ALT, False), (Keys.META, False)]
        for number, (key, opens) in enumerate(cases):
            self.app.js("""
                const link = document.createElement("a");
                link.id = "modlink" + arguments[1]; link.href = arguments[0]; link.textContent = "link";
                document.body.appendChild(link);
            """, f"https://example.org/modified/{number}", number)
            link = self.app.driver.find_element(By.ID, f"modlink{number}")
            ActionChains(self.app.driver).key_down(key).click(link).key_up(key).perform()
        expected = [f"https://example.org/modified/{n}" for n, (_, opens) in enumerate(cases) if opens]
        wait_until(lambda: self.opened_urls.exists() and
                   all(url in self.opened_urls.read_text().splitlines() for url in expected),
                   message="the system's URL handler")
        time.sleep(1.0)  # time for a wrongly opened link to show up
        opened = self.opened_urls.read_text().splitlines()
        for n, (_, opens) in enumerate(cases):
            self.assertEqual(f"https://example.org/modified/{n}" in opened, opens, cases[n])
        self.assertEqual(len(self.app.driver.window_handles), 1)
        # The page stayed on the interface.
        self.assertTrue(self.app.js("return location.pathname === '/' || location.pathname === '/index.html'"))

    def test_inline_script_is_blocked_by_the_policy(self):
        app = self.app
        # The page carries no inline script: every script element names its file.
        page = app.js_async("""
            const done = arguments[arguments.length - 1];
            fetch("/index.html").then((r) => r.text()).then(done);
        """)
        scripts = page.split("<script")[1:]
        self.assertGreaterEqual(len(scripts), 2)
        for script in scripts:
            self.assertIn(" src=", script.split(">")[0])
        violations = app.js_async("""
            const done = arguments[arguments.length - 1];
            const script = document.createElement("script");
            script.textContent = "window.__injectedRan = true;";
            document.body.appendChild(script);
            setTimeout(() => done([window.__injectedRan === true, window.cspViolations]), 200);
        """)
        ran, seen = violations
        self.assertFalse(ran)
        self.assertTrue(any(v["directive"].startswith("script-src") for v in seen), seen)
        headers = app.js_async("""
            const done = arguments[arguments.length - 1];
            fetch("/index.html").then((r) => done(r.headers.get("content-security-policy")));
        """)
        self.assertEqual(headers, POLICY)

    def test_navigation_to_another_origin_is_refused(self):
        app = self.app
        for target in ["https://example.org/", "file:///etc/hostname", "data:text/html,<p>x</p>"]:
            with self.subTest(target=target):
                app.js("window.__stillHere = true; location.href = arguments[0];", target)
                app.js("return new Promise((resolve) => setTimeout(resolve, 300))")
                self.assertTrue(app.js("return window.__stillHere === true"))
                self.assertEqual(app.driver.current_url, "quorvane://app/index.html")
        self.assertIsNone(app.js("return window.open('quorvane://app/index.html')"))
        self.assertEqual(len(app.driver.window_handles), 1)

    def test_unknown_files_answer_404(self):
        statuses = self.app.js_async("""
            const done = arguments[arguments.length - 1];
            Promise.all(["/missing.js", "/assets/", "/bridge.js", "/index.html", "/theme-init.js"].map(
                (path) => fetch(path).then((r) => r.status))).then(done);
        """)
        self.assertEqual(statuses, [404, 404, 404, 200, 200])


if __name__ == "__main__":
    unittest.main()
