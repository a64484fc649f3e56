import { listen } from "./bridge";

/** Files handed to the program from outside wait in the back end's queue. */
export const onOpenedFiles = (handler: () => void) => listen("pdf://opened-files", () => handler());

export const onUpdateProgress = (handler: (progress: { received: number; total: number | null }) => void) =>
  listen<{ received: number; total: number | null }>("update-progress", ({ payload }) => handler(payload));

/** Files dragged over and dropped on the window, with their paths. */
export type DragDropEvent =
  | { type: "enter" | "over"; paths: string[]; position: { x: number; y: number } }
  | { type: "drop"; paths: string[]; position: { x: number; y: number } }
  | { type: "leave"; paths: string[] };

export const onDragDrop = (handler: (event: DragDropEvent) => void) =>
  listen<DragDropEvent>("webview://drag-drop", ({ payload }) => handler(payload));
