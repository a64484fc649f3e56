// Runs before the first paint, as a file of its own (the policy allows no
// inline script).
window.__externalScriptRan = true;
document.documentElement.classList.add(
  window.matchMedia("(prefers-color-scheme: dark)").matches ? "dark" : "light",
);
