import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import "./styles/index.css";
import { useDocumentStore } from "./documents/documentStore";
import { startOpenedFilesIntake } from "./documents/openedFilesIntake";
import { LocaleProvider } from "./i18n";
import { App } from "./layout/App";
import { installAutomationProbe, markFirstScreenPainted, markReady } from "./testing/automationProbe";
import { useThemeStore } from "./theme/themeStore";
import { inShell } from "./client/shellEnvironment";
import { allowsContextMenu } from "./layout/contextMenu";
import { UpdaterChrome } from "./update/UpdaterChrome";
import { askRecentFilesEarly } from "./home/useRecentFiles";
import { revealWindowWhenPresent } from "./client/firstScreenReveal";

const observeIntake = installAutomationProbe();
if (inShell()) askRecentFilesEarly();
useThemeStore.getState().init();
document.addEventListener("contextmenu", (event) => {
  if (!allowsContextMenu(event.target)) event.preventDefault();
});

createRoot(document.getElementById("root")!).render(
  <StrictMode>
    <LocaleProvider>
      <App />
      <UpdaterChrome />
    </LocaleProvider>
  </StrictMode>,
);

// The first screen is up once the home screen knows its recent list (or a
// document is shown); checked in each frame, so the frame that finds it is
// the one that paints it.
const FIRST_SCREEN = "[data-home]:not([data-home=loading]), .workspace";
revealWindowWhenPresent(FIRST_SCREEN);

function whenFirstScreenPainted(): Promise<void> {
  return new Promise((resolve) => {
    const check = () => {
      if (document.querySelector(FIRST_SCREEN)) {
        markFirstScreenPainted();
        resolve();
      } else {
        requestAnimationFrame(check);
      }
    };
    requestAnimationFrame(check);
  });
}

const intake = inShell()
  ? startOpenedFilesIntake((paths) => useDocumentStore.getState().openPaths(paths), observeIntake).catch(() => undefined)
  : Promise.resolve();
Promise.all([intake, whenFirstScreenPainted()]).then(() => requestAnimationFrame(() => markReady()));
