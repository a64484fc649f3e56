import { currentWindow } from "../client/shellOps";
import { inShell } from "../client/shellEnvironment";
import { useDocumentStore, type DocumentStoreState } from "../documents/documentStore";

const PRODUCT = "Quorvane PDF";

export function windowTitle(state: Pick<DocumentStoreState, "tabs" | "active">): string {
  const tab = state.tabs.find((t) => t.key === state.active);
  if (!tab) return PRODUCT;
  return `${tab.doc.dirty ? "* " : ""}${tab.doc.name} · ${PRODUCT}`;
}

/** Keeps the page title and the window title in step with the active document. */
export function installWindowTitle(): () => void {
  let current = document.title;
  const apply = () => {
    const title = windowTitle(useDocumentStore.getState());
    if (title === current) return;
    current = title;
    document.title = title;
    if (inShell()) void currentWindow.setTitle(title).catch(() => undefined);
  };
  apply();
  return useDocumentStore.subscribe(apply);
}
