"""The real interface in the window: its home screen in several languages and
in the dark theme, the early theme script, and the window's own frame."""

import unittest

from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys

from harness import App, DisplayTestCase, fresh_dir, make_text_pdf, run_driver

HOME_READY = "document.querySelector('[data-home]:not([data-home=loading])') !== null"
SETTLE = "return new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)))"

# Language code, its name in the language menu and the page language.
LANGUAGES = [
    ("ko", "한국어", "ko"),
    ("jp", "日本語", "ja"),
    ("th", "ไทย", "th"),
    ("hi", "हिन्दी", "hi"),
    ("en", "English", "en"),
]


class InterfaceTest(DisplayTestCase):
    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        home = fresh_dir("homes", "interface")
        pdf = make_text_pdf(home / "files" / "Quarterly report.pdf", [["One page"]])
        run_driver([{"id": 1, "cmd": "library_touch",
                     "args": {"path": str(pdf), "name": pdf.name, "pageCount": 1}}], home)
        cls.pdf = pdf
        cls.app = App(cls.display, home).start()
        cls.app.wait_for(HOME_READY)

    def click(self, css):
        self.app.driver.find_element(By.CSS_SELECTOR, css).click()

    def open_settings(self):
        self.click(".home-actions .icon-btn")
        self.app.wait_for("document.querySelector('[role=dialog]') !== null")

    def close_settings(self):
        self.app.driver.switch_to.active_element.send_keys(Keys.ESCAPE)
        self.app.wait_for("document.querySelector('[role=dialog]') === null")

    def test_home_screen_lists_recent_files_without_policy_violations(self):
        app = self.app
        self.assertEqual(app.js("return document.querySelector('.recent-name').textContent"), self.pdf.name)
        self.assertEqual(app.js("return document.querySelector('.recent-folder').textContent"), str(self.pdf.parent))
        self.assertEqual(app.js("return window.cspViolations"), [])

    def test_window_keeps_its_native_frame_and_draws_no_second_buttons(self):
        app = self.app
        self.assertEqual(app.shell("plugin:window|is_decorated"), {"ok": True})
        self.assertEqual(app.js("return document.querySelectorAll('.wc, .wc-btn').length"), 0)
        self.assertEqual(app.js("return getComputedStyle(document.documentElement)"
                                ".getPropertyValue('--chrome-right').trim()"), "0px")

    def test_language_changes_at_once_and_screenshots_show_each_script(self):
        app = self.app
        app.js("window.__sameDocument = true")
        for code, own_name, page_lang in LANGUAGES:
            with self.subTest(language=code):
                self.open_settings()
                self.click(".dialog .select-trigger")
                app.driver.find_element(By.XPATH, f"//*[@role='menuitemradio'][.//*[text()='{own_name}']]").click()
                app.wait_for(f"document.documentElement.lang === '{page_lang}'")
                self.close_settings()
                self.assertTrue(app.js("return window.__sameDocument === true"))  # no reload
                self.assertEqual(app.js("return localStorage.getItem('pdf_lang')"), code)
                title = app.js("return document.querySelector('.home-recent-head h2').textContent")
                if code != "en":
                    self.assertNotEqual(title, "Recent")
                app.js(SETTLE)
                app.screenshot(f"home-{code}")

    def choose_theme(self, index):
        self.open_settings()
        self.app.driver.find_elements(By.CSS_SELECTOR, ".dialog [role=radio]")[index].click()
        self.close_settings()

    def test_dark_theme_chosen_in_settings_applies_at_once(self):
        app = self.app
        self.choose_theme(2)  # system, light, dark
        try:
            self.assertTrue(app.js("return document.documentElement.classList.contains('dark')"))
            self.assertEqual(app.js("return getComputedStyle(document.body).backgroundColor"), "rgb(31, 31, 33)")
            app.js(SETTLE)
            app.screenshot("home-dark")
        finally:
            self.choose_theme(0)
        self.assertFalse(app.js("return document.documentElement.classList.contains('dark')"))


class EarlyThemeTest(DisplayTestCase):
    def test_stored_dark_theme_gives_a_dark_first_paint(self):
        home = fresh_dir("homes", "early-theme")
        first = App(self.display, home).start()
        try:
            self.assertFalse(first.js("return window.darkBeforeInterface"))
            first.js("localStorage.setItem('pdf_theme', 'dark')")
        finally:
            first.quit()
        second = App(self.display, home).start()
        try:
            # Dark before the interface script ran: the early theme script did it.
            self.assertTrue(second.js("return window.darkBeforeInterface"))
            second.wait_for(HOME_READY)
            self.assertEqual(second.js("return getComputedStyle(document.documentElement).colorScheme"), "dark")
            second.js(SETTLE)
            second.screenshot("home-empty-dark")
        finally:
            second.quit()


if __name__ == "__main__":
    unittest.main()
