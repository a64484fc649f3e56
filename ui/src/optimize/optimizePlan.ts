// The size-reduction panel's choices and what it makes of them: the options
// of "pdf_optimize_start", the file name proposed for a new file and the
// saving shown after a run.
import type { DocumentState, OptimizeOptions } from "../client/types";
import { stripExtension } from "../util/paths";

export type OptimizeLevel = "small" | "balanced" | "high" | "custom";
export const OPTIMIZE_LEVELS: readonly OptimizeLevel[] = ["small", "balanced", "high", "custom"];
export const OPTIMIZE_DPI_CHOICES = [72, 96, 120, 150, 200, 300, 600] as const;
export const OPTIMIZE_QUALITY_CHOICES = [40, 55, 65, 72, 80, 85, 92] as const;

export interface OptimizeSettings {
  level: OptimizeLevel;
  dpi: number;
  quality: number;
  images: boolean;
  fonts: boolean;
  dedupe: boolean;
  objectStreams: boolean;
  target: "file" | "document";
}

export const defaultOptimizeSettings: OptimizeSettings = {
  level: "balanced",
  dpi: 150,
  quality: 72,
  images: true,
  fonts: true,
  dedupe: true,
  objectStreams: true,
  target: "file",
};

/** Resolution and quality go only with the custom level; the other levels bring their own. */
export function optimizeOptions(settings: OptimizeSettings, path: string | null): OptimizeOptions {
  const { level, images, fonts, dedupe, objectStreams } = settings;
  const custom = level === "custom" ? { dpi: settings.dpi, quality: settings.quality } : {};
  return { level, ...custom, images, fonts, dedupe, objectStreams, path };
}

/**
 * The new file proposed in the save dialog: the document's path without a
 * final ".pdf" (any letter case), or its name without extension when it has
 * no file, then "-", the suffix and ".pdf".
 */
export function proposedOptimizedPath(doc: Pick<DocumentState, "path" | "name">, suffix: string): string {
  const base = doc.path !== null ? doc.path.replace(/\.pdf$/i, "") : stripExtension(doc.name);
  return `${base}-${suffix}.pdf`;
}

/** The saving in whole percent; 0 when nothing was saved or nothing was there. */
export function savingPercent(before: number, after: number): number {
  if (before <= 0) return 0;
  return Math.max(0, Math.round((1 - after / before) * 100));
}
