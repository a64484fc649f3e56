/**
 * True when keys typed at the target belong to a text field: an input that
 * takes text, a text area, a select or an editable element. Undo and redo
 * act on the field there, never on the document.
 */
export function isTextEntry(target: EventTarget | null): boolean {
  if (!target || typeof (target as Element).closest !== "function") return false;
  const element = target as HTMLElement;
  if (element.isContentEditable) return true;
  const tag = element.tagName;
  if (tag === "TEXTAREA" || tag === "SELECT") return true;
  if (tag === "INPUT") {
    const type = ((element as HTMLInputElement).type || "text").toLowerCase();
    return !["button", "checkbox", "radio", "range", "color", "file", "submit", "reset", "image"].includes(type);
  }
  return element.closest('[contenteditable=""], [contenteditable="true"]') !== null;
}
