import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import "./styles/index.css";
import { useDocumentStore } from "./documents/documentStore";
import { startOpenedFilesIntake } from "./documents/openedFilesIntake";
import { LocaleProvider } from "./i18n";
import { App } from "./layout/App";
import { installAutomationProbe, markReady } from "./testing/automationProbe";
import { useThemeStore } from "./theme/themeStore";
import { WindowChrome } from "./theme/WindowChrome";
import { inShell } from "./client/shellEnvironment";
import { allowsContextMenu } from "./layout/contextMenu";

const observeIntake = installAutomationProbe();
useThemeStore.getState().init();
document.addEventListener("contextmenu", (event) => {
  if (!allowsContextMenu(event.target)) event.preventDefault();
});

createRoot(document.getElementById("root")!).render(
  <StrictMode>
    <LocaleProvider>
      <App />
      <WindowChrome updateReady={false} />
    </LocaleProvider>
  </StrictMode>,
);

// The first screen is painted once the home screen knows its recent list.
function whenHomeSettles(): Promise<void> {
  return new Promise((resolve) => {
    const check = () => (document.querySelector("[data-home]:not([data-home=loading]), .workspace") ? resolve() : requestAnimationFrame(check));
    check();
  });
}

const intake = inShell()
  ? startOpenedFilesIntake((paths) => useDocumentStore.getState().openPaths(paths), observeIntake).catch(() => undefined)
  : Promise.resolve();
Promise.all([intake, whenHomeSettles()]).then(() => requestAnimationFrame(() => markReady()));
