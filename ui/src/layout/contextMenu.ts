/** The browser's context menu stays only inside fields, editable elements and the page text layer. */
export function allowsContextMenu(target: EventTarget | null): boolean {
  const element = target as Element | null;
  if (!element || typeof element.closest !== "function") return false;
  return element.closest('input, textarea, [contenteditable=""], [contenteditable="true"], .pdf-text-layer') !== null;
}
