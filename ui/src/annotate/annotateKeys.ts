// The keys of the annotation and signing panels: Delete or Backspace deletes
// the selected annotation; Escape stops placing, else clears the selection,
// else returns to the select tool. Keys typed into a text field (a comment,
// the free-text box) stay with the field.
import { useEffect } from "react";
import { isTextEntry } from "../shortcuts/textEntry";
import { chooseTool, deleteSelectedAnnotation, useAnnotateStore } from "./annotateStore";

export interface AnnotateKeyEvent {
  key: string;
  target: EventTarget | null;
  ctrlKey?: boolean;
  metaKey?: boolean;
  altKey?: boolean;
}

/** Handles one key; true when it acted (the caller then keeps it from the window's other shortcuts). */
export function handleAnnotateKey(event: AnnotateKeyEvent): boolean {
  if (isTextEntry(event.target) || event.ctrlKey || event.metaKey || event.altKey) return false;
  const state = useAnnotateStore.getState();
  if (event.key === "Delete" || event.key === "Backspace") {
    if (!state.selected) return false;
    void deleteSelectedAnnotation();
    return true;
  }
  if (event.key !== "Escape") return false;
  if (state.placing) useAnnotateStore.setState({ placing: null });
  else if (state.selected) useAnnotateStore.setState({ selected: null });
  else if (state.tool !== "select") chooseTool("select");
  else return false;
  return true;
}

/** Installs the panel keys while the calling panel is shown; they run before the window's shortcuts. */
export function useAnnotateKeys(): void {
  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      if (event.defaultPrevented || document.querySelector("[role=dialog]")) return;
      if (!handleAnnotateKey(event)) return;
      event.preventDefault();
      event.stopPropagation();
    };
    window.addEventListener("keydown", onKey, true);
    return () => window.removeEventListener("keydown", onKey, true);
  }, []);
}
