// Closing the window with changed documents asks about each of them first.
import { currentWindow } from "../client/shellOps";
import { inShell } from "../client/shellEnvironment";
import { useDocumentStore } from "./documentStore";

export function installCloseGuard(): () => void {
  if (!inShell()) return () => undefined;
  const stop = currentWindow.onCloseRequested(async (event) => {
    const store = useDocumentStore.getState();
    if (!store.tabs.some((tab) => tab.doc.dirty)) return;
    event.preventDefault();
    if (await store.confirmQuit()) await currentWindow.destroy().catch(() => undefined);
  });
  return () => void stop.then((unlisten) => unlisten()).catch(() => undefined);
}
