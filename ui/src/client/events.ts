import { appWindow, listen } from "./bridge";

/** Files handed to the program from outside wait in the back end's queue. */
export const onOpenedFiles = (handler: () => void) => listen("pdf://opened-files", () => handler());

export const onUpdateProgress = (handler: (progress: { received: number; total: number | null }) => void) =>
  listen<{ received: number; total: number | null }>("update-progress", ({ payload }) => handler(payload));

/** Files dragged from the desktop over the window and dropped on it. */
export type DragDropEvent = Parameters<Parameters<typeof appWindow.onDragDropEvent>[0]>[0];

export const onDragDrop = (handler: (event: DragDropEvent) => void) => appWindow.onDragDropEvent(handler);
