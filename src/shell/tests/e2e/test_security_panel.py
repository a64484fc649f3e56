"""The security panel on the real window: a document protected with an open
password and restrictions is saved as AES-256, asks for its password when
opened again, refuses a wrong permissions password in the interface
language, and is saved without protection once it is removed. Typed
passwords never reach the page source or local storage."""

import subprocess
import unittest

from selenium.webdriver.common.keys import Keys

from harness import App, DisplayTestCase, fresh_dir, make_text_pdf
from tool_panels import ACTIVE, STORE, PanelDriver

OPEN_PASSWORD = "blue heron 42"
PERMISSIONS_PASSWORD = "owner-Kestrel-7"
WRONG_PASSWORD = "not-the-owner"
PANEL = "[data-security-panel]"


def qpdf(*args):
    return subprocess.run(["qpdf", *args], stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=60)


class SecurityPanelTest(DisplayTestCase):
    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.home = fresh_dir("homes", "security-panel")
        cls.plan = make_text_pdf(cls.home / "files" / "Plan.pdf", [["Quarterly plan"], ["Second page"]])
        cls.app = App(cls.display, cls.home, args=[str(cls.plan)]).start()
        cls.app.wait_for(f"{ACTIVE}?.doc.name === 'Plan.pdf'", timeout=30)
        cls.ui = PanelDriver(cls.app)

    def status(self):
        return self.app.js("return [...document.querySelectorAll('[data-security-panel] dt')]"
                           ".map((dt) => dt.textContent + ': ' + dt.nextElementSibling.textContent)")

    def assert_no_password_in_page(self):
        page = self.app.driver.page_source
        stored = self.app.js("return JSON.stringify({...localStorage})")
        for secret in (OPEN_PASSWORD, PERMISSIONS_PASSWORD, WRONG_PASSWORD):
            self.assertNotIn(secret, page)
            self.assertNotIn(secret, stored)

    def save_and_wait(self):
        self.app.js(f"{STORE}.save({STORE}.active)")
        self.app.wait_for(f"{ACTIVE}.doc.dirty === false", timeout=30)

    def test_protect_save_reopen_refuse_a_wrong_password_and_remove(self):
        ui, app = self.ui, self.app
        ui.open_panel("Security", PANEL)
        self.assertEqual(self.status(), ["Encryption: None"])
        ui.screenshots_light_and_dark("security-panel")

        # An open password with its confirmation, and printing restricted.
        ui.type("Open password", OPEN_PASSWORD)
        ui.type("Confirm open password", OPEN_PASSWORD + "x")
        self.assertEqual(app.js("return document.querySelector(\"input[aria-label='Confirm open password']\")"
                                ".getAttribute('aria-invalid')"), "true")
        ui.type("Confirm open password", OPEN_PASSWORD)
        ui.switch("Allow printing")
        self.assertFalse(ui.button("Encrypt").is_enabled())  # restrictions need a permissions password
        ui.type("Permissions password", PERMISSIONS_PASSWORD)
        ui.button("Encrypt").click()
        ui.wait_toast("Security changed. Save to keep it")
        app.wait_for("document.querySelector('[data-security-method]')?.textContent === 'AES-256'")
        # The document now holds the permissions password, which allows everything.
        self.assertEqual(self.status(), ["Encryption: AES-256", "Open password: Set", "Printing: Allowed",
                                         "Copying: Allowed", "Editing: Allowed"])
        self.assertEqual(app.js("return [...document.querySelectorAll('[data-security-panel] input')]"
                                ".map((input) => input.value)"), ["", "", ""])
        self.assert_no_password_in_page()
        ui.screenshot("security-panel-protected")

        self.save_and_wait()
        shown = qpdf("--show-encryption", f"--password={OPEN_PASSWORD}", str(self.plan)).stdout.decode()
        self.assertIn("R = 6", shown)
        self.assertIn("file encryption method: AESv3", shown)  # qpdf's name for AES-256
        self.assertIn("print high resolution: not allowed", shown)
        self.assertEqual(qpdf("--check", str(self.plan)).returncode, 2)  # no password: refused

        # Opened again, the file asks for its password.
        app.js(f"{STORE}.closeTab({STORE}.active)")
        app.wait_for(f"{STORE}.tabs.length === 0")
        app.js("window.openPaths([arguments[0]])", str(self.plan))
        app.wait_for("document.querySelector('[role=dialog] input[type=password]') !== null")
        app.driver.switch_to.active_element.send_keys(OPEN_PASSWORD, Keys.ENTER)
        app.wait_for(f"{ACTIVE}?.doc.name === 'Plan.pdf'", timeout=30)
        ui.open_panel("Security", PANEL)
        app.wait_for("document.querySelector('[data-security-method]') !== null")
        self.assertEqual(self.status(), ["Encryption: AES-256", "Open password: Set", "Printing: Restricted",
                                         "Copying: Allowed", "Editing: Allowed"])

        # Opened with the open password only: removal needs the permissions
        # password, and a wrong one is refused in the interface language.
        ui.type("Current permissions password", WRONG_PASSWORD)
        ui.button("Remove security").click()
        ui.wait_toast("The password is incorrect")
        ui.screenshot("security-panel-wrong-password-en")
        ui.clear_toast()
        ui.language("한국어", "ko")
        try:
            ui.button("보안 제거").click()
            ui.wait_toast("암호가 올바르지 않습니다")
            ui.screenshot("security-panel-wrong-password-ko")
        finally:
            ui.clear_toast()
            ui.language("English", "en")
        self.assert_no_password_in_page()

        ui.type("Current permissions password", PERMISSIONS_PASSWORD)
        ui.button("Remove security").click()
        ui.wait_toast("Security removed. Save to keep it")
        app.wait_for("document.querySelector('[data-security-method]')?.textContent === 'None'")
        self.save_and_wait()
        self.assertIn("File is not encrypted", qpdf("--show-encryption", str(self.plan)).stdout.decode())
        self.assertEqual(qpdf("--check", str(self.plan)).returncode, 0)


if __name__ == "__main__":
    unittest.main()
