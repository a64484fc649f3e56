import type { KeyboardEvent } from "react";

/**
 * The keys every form widget keeps to itself. Tab and Shift+Tab walk the
 * form's own order (true: handled). Every other key pressed without Control
 * or Command stops at the widget, so typing, Space, Delete, Escape or the
 * arrows never reach a document shortcut or the viewer's page keys; the
 * frame's shortcuts with a modifier (save, zoom) still work, and undo stays
 * with the field by the frame's rule for text fields.
 */
export function guardWidgetKeys(event: KeyboardEvent, onTab: (step: 1 | -1) => void): boolean {
  if (event.ctrlKey || event.metaKey) return false;
  event.stopPropagation();
  if (event.key !== "Tab" || event.altKey) return false;
  event.preventDefault();
  onTab(event.shiftKey ? -1 : 1);
  return true;
}
