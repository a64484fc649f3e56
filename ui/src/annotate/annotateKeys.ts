// The keys of the annotation and signing panels, for the tab the panel shows:
// Delete or Backspace deletes that tab's selected annotation; Escape stops
// placing, else clears that tab's selection, else returns to the select tool.
// A selection made on another tab is never touched. Keys typed into a text
// field (a comment, the free-text box) stay with the field.
import { useEffect } from "react";
import { menuIsOpen } from "../controls/openMenu";
import { isTextEntry } from "../shortcuts/textEntry";
import { chooseTool, deleteSelectedAnnotation, selectedOn, useAnnotateStore } from "./annotateStore";

export interface AnnotateKeyEvent {
  key: string;
  target: EventTarget | null;
  ctrlKey?: boolean;
  metaKey?: boolean;
  altKey?: boolean;
}

/**
 * Handles one key on the panel of the tab `tabKey`; true when it acted (the caller then keeps it
 * from the window's other shortcuts).
 */
export function handleAnnotateKey(event: AnnotateKeyEvent, tabKey: string): boolean {
  if (isTextEntry(event.target) || event.ctrlKey || event.metaKey || event.altKey) return false;
  const state = useAnnotateStore.getState();
  const selected = selectedOn(state, tabKey);
  if (event.key === "Delete" || event.key === "Backspace") {
    if (selected === null) return false;
    void deleteSelectedAnnotation(tabKey);
    return true;
  }
  if (event.key !== "Escape") return false;
  if (state.placing) useAnnotateStore.setState({ placing: null });
  else if (selected !== null) useAnnotateStore.setState({ selected: null });
  else if (state.tool !== "select") chooseTool("select");
  else return false;
  return true;
}

/**
 * Installs the panel keys for the tab the calling panel shows, while it is shown; they run before
 * the window's shortcuts.
 */
export function useAnnotateKeys(tabKey: string): void {
  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      if (event.defaultPrevented || document.querySelector("[role=dialog]") || menuIsOpen()) return;
      if (!handleAnnotateKey(event, tabKey)) return;
      event.preventDefault();
      event.stopPropagation();
    };
    window.addEventListener("keydown", onKey, true);
    return () => window.removeEventListener("keydown", onKey, true);
  }, [tabKey]);
}
