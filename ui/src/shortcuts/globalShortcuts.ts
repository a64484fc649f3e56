// The window's key handler: the shortcuts of the frame and of every
// registered tool panel. Undo and redo never act on the document while the
// focus is in a text field: there the field undoes its own typing.
import { useEffect } from "react";
import { isMac } from "../client/shellEnvironment";
import { useDocumentStore } from "../documents/documentStore";
import { currentWindow } from "../client/shellOps";
import { inShell } from "../client/shellEnvironment";
import { printDocument } from "../print/printDocument";
import { ToolPanelRegistry } from "../registries/registries";
import { stepHit } from "../search/searchStore";
import { addRotation } from "../viewer/rotation";
import { stepZoom } from "../viewer/zoom";
import { matchShortcut, type KeyLike } from "./matchShortcut";
import { isTextEntry } from "./textEntry";

export interface ShortcutEvent extends KeyLike {
  target: EventTarget | null;
  /** Set when a handler before this one (an open menu, a panel) took the key. */
  defaultPrevented?: boolean;
  preventDefault(): void;
}

/** Handles one key press; true when a shortcut matched. */
export function handleGlobalKey(event: ShortcutEvent, mac: boolean): boolean {
  const is = (spec: string) => matchShortcut(event, spec, mac);
  const store = useDocumentStore.getState();
  const done = () => {
    event.preventDefault();
    return true;
  };

  const tab = store.active;
  const active = tab === null ? null : store.tabs.find((t) => t.key === tab) ?? null;
  if (event.key === "F5" || is("mod+r") || is("mod+shift+r")) {
    if (active && event.key !== "F5") {
      store.setView(active.key, { rotation: addRotation(active.view.rotation, is("mod+r") ? 90 : -90) });
    }
    return done();
  }
  if (is("mod+o")) {
    void store.openWithDialog();
    return done();
  }
  if (event.key === "F11" && inShell()) {
    void currentWindow
      .isFullscreen()
      .then((full) => currentWindow.setFullscreen(!full))
      .catch(() => undefined);
    return done();
  }
  if (tab === null || active === null) return false;

  for (const panel of ToolPanelRegistry.list()) {
    if (panel.shortcut && is(panel.shortcut)) {
      store.openPanel(panel.id);
      return done();
    }
  }
  const undo = is("mod+z");
  const redo = is("mod+y") || is("mod+shift+z");
  if (undo || redo) {
    if (isTextEntry(event.target)) return false;
    void (undo ? store.undo(tab) : store.redo(tab));
    return done();
  }
  if (is("mod+w")) {
    void store.closeTab(tab);
    return done();
  }
  if (is("mod+shift+s")) {
    void store.saveAs(tab);
    return done();
  }
  if (is("mod+s")) {
    void store.save(tab);
    return done();
  }
  if (is("mod+p")) {
    void printDocument(tab);
    return done();
  }
  const zoomTo = (zoom: number) => store.setView(tab, { zoom, fit: null });
  if (is("mod+=") || is("mod++") || is("mod+shift++") || is("mod+shift+=")) {
    zoomTo(stepZoom(active.view.zoom, 1));
    return done();
  }
  if (is("mod+-")) {
    zoomTo(stepZoom(active.view.zoom, -1));
    return done();
  }
  if (is("mod+0")) {
    store.setView(tab, { fit: "page" });
    return done();
  }
  if (is("mod+1")) {
    zoomTo(1);
    return done();
  }
  if (is("mod+2")) {
    store.setView(tab, { fit: "width" });
    return done();
  }
  if (is("mod+d")) {
    void store.toggleBookmark(tab);
    return done();
  }
  if (is("mod+tab") || is("mod+shift+tab")) {
    const at = store.tabs.findIndex((t) => t.key === tab);
    const step = event.shiftKey ? -1 : 1;
    store.activate(store.tabs[(at + step + store.tabs.length) % store.tabs.length].key);
    return done();
  }
  if (event.key === "F3") {
    stepHit(tab, event.shiftKey ? -1 : 1);
    return done();
  }
  if (event.key === "Escape" && !event.defaultPrevented && !isTextEntry(event.target) && store.panel !== null) {
    store.togglePanel(store.panel);
    return done();
  }
  return false;
}

export function useGlobalShortcuts(): void {
  useEffect(() => {
    const mac = isMac();
    const onKey = (event: KeyboardEvent) => void handleGlobalKey(event, mac);
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, []);
}
