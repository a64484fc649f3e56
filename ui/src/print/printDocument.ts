// Printing: every page rendered to an image inside the page, then the
// system's print function on the window.
import { create } from "zustand";
import { pdfRender, printWindow } from "../client/commands";
import { showToast, useDocumentStore } from "../documents/documentStore";
import { printScale } from "./printScale";

interface PrintState {
  running: boolean;
  done: number;
  total: number;
  cancelled: boolean;
  cancel(): void;
}

export const usePrintStore = create<PrintState>((set) => ({
  running: false,
  done: 0,
  total: 0,
  cancelled: false,
  cancel: () => set({ cancelled: true }),
}));

let root: { element: HTMLElement; urls: string[] } | null = null;

function removeRoot() {
  if (!root) return;
  root.element.remove();
  root.urls.forEach((url) => URL.revokeObjectURL(url));
  root = null;
}

export async function printDocument(tabKey: string): Promise<void> {
  const tab = useDocumentStore.getState().tabs.find((t) => t.key === tabKey);
  if (!tab || usePrintStore.getState().running) return;
  removeRoot();
  const total = tab.doc.pageCount;
  usePrintStore.setState({ running: true, done: 0, total, cancelled: false });
  const element = document.createElement("div");
  element.id = "print-root";
  const mine = { element, urls: [] as string[] };
  root = mine;
  try {
    for (let page = 0; page < total; page++) {
      if (usePrintStore.getState().cancelled) {
        removeRoot();
        return;
      }
      const size = tab.doc.pageSizes[page] ?? [612, 792];
      const png = await pdfRender({ doc: tab.doc.id, page, scale: printScale(size), format: "png", priority: "prefetch" });
      const url = URL.createObjectURL(new Blob([png as Uint8Array<ArrayBuffer>], { type: "image/png" }));
      mine.urls.push(url);
      const block = document.createElement("div");
      const image = document.createElement("img");
      image.alt = "";
      image.src = url;
      block.appendChild(image);
      element.appendChild(block);
      usePrintStore.setState({ done: page + 1 });
    }
    document.body.appendChild(element);
    await Promise.all(Array.from(element.querySelectorAll("img"), (img) => img.decode().catch(() => undefined)));
    window.addEventListener("afterprint", () => root === mine && removeRoot(), { once: true });
    usePrintStore.setState({ running: false });
    await printWindow();
  } catch {
    showToast("errors.printFailed");
    if (root === mine) removeRoot();
  } finally {
    usePrintStore.setState({ running: false });
  }
}
