// What the export proposes and sends for each format.
import type { ExportKind } from "../client/types";
import { stripExtension } from "../util/paths";

export const EXPORT_FORMATS: ExportKind[] = ["docx", "png", "jpg", "webp", "txt", "md", "html"];
export const RESOLUTIONS = [72, 150, 300, 600];
const IMAGE_KINDS = new Set<ExportKind>(["png", "jpg", "webp"]);

export const isImageKind = (kind: ExportKind) => IMAGE_KINDS.has(kind);

/** The label of a format in the menu and the save dialog's filter; "txt" is translated. */
export function formatLabel(kind: ExportKind, t: (key: string) => string): string {
  const labels: Record<ExportKind, string> = {
    docx: "Word (.docx)",
    png: "PNG",
    jpg: "JPG",
    webp: "WebP",
    txt: t("convert.formatText"),
    md: "Markdown",
    html: "HTML",
  };
  return labels[kind];
}

/** The document's path without a final ".pdf" (any case), or its name without the extension when it has no file. */
export function exportBaseName(doc: { path: string | null; name: string }): string {
  return doc.path !== null ? doc.path.replace(/\.pdf$/i, "") : stripExtension(doc.name);
}

export function exportExtensions(kind: ExportKind): string[] {
  return kind === "jpg" ? ["jpg", "jpeg"] : [kind];
}

/** The files an export reports: one for Markdown (its pictures are beside it), else each written file. */
export function exportedCount(kind: ExportKind, outputs: string[]): number {
  return kind === "md" ? 1 : outputs.length;
}
