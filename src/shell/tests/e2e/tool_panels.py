"""Helpers shared by the end-to-end tests of the tool panels: opening a
panel, typing into its fields, the toast, the theme and the language."""

from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys

SETTLE = "return new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)))"
STORE = "window.documentStore.getState()"
ACTIVE = f"{STORE}.tabs.find((t) => t.key === {STORE}.active)"
TOAST = "document.querySelector('.toast')?.textContent ?? null"


class PanelDriver:
    """Drives the active document's tool panels in one App."""

    def __init__(self, app):
        self.app = app

    def js(self, script, *args):
        return self.app.js(script, *args)

    def find(self, css):
        return self.app.driver.find_element(By.CSS_SELECTOR, css)

    def button(self, text):
        """The button whose own text is exactly text."""
        return self.app.driver.find_element(By.XPATH, f"//button[normalize-space(.)='{text}']")

    def open_panel(self, label, ready_css):
        if self.js(f"return {STORE}.panel") is not None:
            self.js(f"{STORE}.togglePanel({STORE}.panel)")
        self.find(f".toolbar button[aria-label='{label}']").click()
        self.app.wait_for(f"document.querySelector({ready_css!r}) !== null", timeout=20)

    def type(self, label, text):
        field = self.find(f"input[aria-label='{label}']")
        field.clear()
        field.send_keys(text)

    def switch(self, label):
        self.find(f"[role=switch][aria-label='{label}']").click()

    def wait_toast(self, text, timeout=30.0):
        self.app.wait_for(f"({TOAST}) === {text!r}", timeout=timeout)

    def clear_toast(self):
        self.js(f"window.documentStore.setState({{toast: null}})")

    def settings(self, choose):
        """Opens the settings dialog from the tool bar's last menu ("More", whose last item is "Settings"
        in every language), runs choose(driver) and closes it."""
        self.app.driver.find_elements(By.CSS_SELECTOR, ".toolbar > .menu-root > button")[-1].click()
        self.app.driver.find_elements(By.CSS_SELECTOR, ".menu [role=menuitem]")[-1].click()
        self.app.wait_for("document.querySelector('[role=dialog]') !== null")
        choose(self.app.driver)
        self.app.driver.switch_to.active_element.send_keys(Keys.ESCAPE)
        self.app.wait_for("document.querySelector('[role=dialog]') === null")

    def theme(self, index):
        """0 system, 1 light, 2 dark."""
        self.settings(lambda d: d.find_elements(By.CSS_SELECTOR, ".dialog [role=radio]")[index].click())
        dark = index == 2
        self.app.wait_for(f"document.documentElement.classList.contains('dark') === {str(dark).lower()}")

    def language(self, own_name, page_lang):
        def choose(driver):
            driver.find_element(By.CSS_SELECTOR, ".dialog .select-trigger").click()
            driver.find_element(By.XPATH, f"//*[@role='menuitemradio'][.//*[text()='{own_name}']]").click()
        self.settings(choose)
        self.app.wait_for(f"document.documentElement.lang === '{page_lang}'")

    def screenshot(self, name):
        self.js(SETTLE)
        self.app.screenshot(name)

    def screenshots_light_and_dark(self, name):
        self.screenshot(f"{name}-light")
        self.theme(2)
        try:
            self.screenshot(f"{name}-dark")
        finally:
            self.theme(0)
