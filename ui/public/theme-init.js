// Applies the stored theme before the first paint. A file of its own: the
// page's security policy runs no inline script. Kept in step with
// src/theme/themeStore.ts, which takes over once the interface starts.
(function () {
  var stored = null;
  try {
    stored = window.localStorage.getItem("pdf_theme");
  } catch (error) {
    stored = null;
  }
  var dark =
    stored === "dark" ||
    ((stored === null || stored === "system" || (stored !== "light" && stored !== "dark")) &&
      window.matchMedia("(prefers-color-scheme: dark)").matches);
  var root = document.documentElement;
  root.classList.toggle("dark", dark);
  root.style.colorScheme = dark ? "dark" : "light";
})();
