// The drag band: the top strip of the page that moves the window when the
// window has no native frame of its own.

export const BAND_HEIGHT = 36;
export const DRAG_THRESHOLD = 4;

const INTERACTIVE =
  'button, a, input, textarea, select, label, summary, [contenteditable="true"], ' +
  '[role="button"], [role="tab"], [role="menuitem"], [role="option"], [role="slider"], ' +
  '[draggable="true"], [data-no-window-drag]';

export function inDragBand(event: { clientY: number; target: EventTarget | null }): boolean {
  if (event.clientY >= BAND_HEIGHT) return false;
  const target = event.target as Element | null;
  if (!target || typeof target.closest !== "function") return true;
  return target.closest(INTERACTIVE) === null;
}

export interface DragBandActions {
  startDragging(): void;
  toggleMaximize(): void;
}

/** Installs the band's listeners on the window; returns their remover. */
export function installDragBand(actions: DragBandActions): () => void {
  let pressed: { x: number; y: number } | null = null;
  const onDown = (event: MouseEvent) => {
    pressed = event.button === 0 && inDragBand(event) ? { x: event.clientX, y: event.clientY } : null;
  };
  const onMove = (event: MouseEvent) => {
    if (!pressed) return;
    if (Math.abs(event.clientX - pressed.x) + Math.abs(event.clientY - pressed.y) >= DRAG_THRESHOLD) {
      pressed = null;
      actions.startDragging();
    }
  };
  const onUp = () => {
    pressed = null;
  };
  const onDouble = (event: MouseEvent) => {
    if (inDragBand(event)) actions.toggleMaximize();
  };
  window.addEventListener("mousedown", onDown);
  window.addEventListener("mousemove", onMove);
  window.addEventListener("mouseup", onUp);
  window.addEventListener("dblclick", onDouble);
  return () => {
    window.removeEventListener("mousedown", onDown);
    window.removeEventListener("mousemove", onMove);
    window.removeEventListener("mouseup", onUp);
    window.removeEventListener("dblclick", onDouble);
  };
}
