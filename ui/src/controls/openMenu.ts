/**
 * True while a drop-down menu is open. The open menu owns the keys (Escape
 * closes it, the arrows move in it); the handlers of panels, dialogs and the
 * window leave them alone, so that Escape closes only the menu.
 */
export function menuIsOpen(): boolean {
  return typeof document !== "undefined" && document.querySelector("[role=menu]") !== null;
}
