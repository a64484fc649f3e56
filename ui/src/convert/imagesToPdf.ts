// Images to PDF: choose the images, choose where the PDF goes, make it and
// open it in a tab. Shared by the home screen and every convert panel.
import { pdfImagesToPdfStart } from "../client/commands";
import { openDialog, saveDialog } from "../client/shellOps";
import type { FileJobDone } from "../client/types";
import { showToast, useDocumentStore } from "../documents/documentStore";
import { baseName, stripExtension } from "../util/paths";
import { IMAGES_JOB_KEY, runPanelJob } from "./panelJobs";

export const IMAGE_EXTENSIONS = ["png", "jpg", "jpeg", "webp"];

/** The proposed PDF: the first image's path without its extension, with ".pdf". */
export function proposedPdfPath(firstImage: string): string {
  const cut = Math.max(firstImage.lastIndexOf("/"), firstImage.lastIndexOf("\\"));
  return firstImage.slice(0, cut + 1) + stripExtension(firstImage.slice(cut + 1)) + ".pdf";
}

export async function imagesToPdf(): Promise<void> {
  const images = await openDialog({ multiple: true, directory: false, filters: [{ name: "Images", extensions: IMAGE_EXTENSIONS }] });
  if (images.length === 0) return;
  const path = await saveDialog({ defaultPath: proposedPdfPath(images[0]), filters: [{ name: "PDF", extensions: ["pdf"] }] });
  if (path === null) return;
  await runPanelJob<FileJobDone>({
    key: IMAGES_JOB_KEY,
    failKey: "convert.imagesFailed",
    start: (onEvent) => pdfImagesToPdfStart(images, path, onEvent, "a4"),
    onDone: ({ outputs }) => {
      const output = outputs[0];
      if (output === undefined) return;
      showToast("convert.imagesDone", { name: baseName(output) });
      void useDocumentStore.getState().openPaths([output]);
    },
  });
}
