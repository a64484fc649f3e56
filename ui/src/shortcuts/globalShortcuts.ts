// The window's key handler: the shortcuts of the frame and of every
// registered tool panel. Undo and redo never act on the document while the
// focus is in a text field: there the field undoes its own typing.
import { useEffect } from "react";
import { isMac } from "../client/shellEnvironment";
import { useDocumentStore } from "../documents/documentStore";
import { ToolPanelRegistry } from "../registries/registries";
import { matchShortcut, type KeyLike } from "./matchShortcut";
import { isTextEntry } from "./textEntry";

export interface ShortcutEvent extends KeyLike {
  target: EventTarget | null;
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

  if (event.key === "F5" || is("mod+r") || is("mod+shift+r")) return done();
  if (is("mod+o")) {
    void store.openWithDialog();
    return done();
  }
  const tab = store.active;
  if (tab === null) return false;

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
  if (event.key === "Escape" && !isTextEntry(event.target) && store.panel !== null) {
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
