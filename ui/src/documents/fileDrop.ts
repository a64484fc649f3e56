// Files dropped on the window: the PDFs among them open in tabs, in drop order.
import { onDragDrop } from "../client/events";
import { inShell } from "../client/shellEnvironment";

export const droppedPdfs = (paths: string[]) => paths.filter((path) => /\.pdf$/i.test(path));

export function installFileDrop(openPaths: (paths: string[]) => unknown): () => void {
  if (!inShell()) return () => undefined;
  const stop = onDragDrop((event) => {
    if (event.type !== "drop") return;
    const pdfs = droppedPdfs(event.paths);
    if (pdfs.length > 0) void openPaths(pdfs);
  });
  return () => void stop.then((unlisten) => unlisten()).catch(() => undefined);
}
