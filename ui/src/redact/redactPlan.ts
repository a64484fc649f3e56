// The pure parts of the redaction panel and layer: the find query, the band
// of an area mark, the text of a selection, the choice of pages to replace
// with images and the words of the result.
import type { ApplyOptions, FindQuery, Mark, Rect, TextSegment } from "../client/types";
import type { Translator } from "../i18n/translator";
import { bandRect, type Point } from "../tools/pageGeometry";
import type { CharRange } from "../tools/selectionRanges";
import type { RedactionMark } from "./redactionStore";

export const FIND_PRESETS = ["email", "phone", "card", "url"] as const;
export type FindPreset = (typeof FIND_PRESETS)[number];

export const COVER_COLORS = ["#000000", "#ffffff", "#6e6e73", "#d70015"] as const;

/** An area mark needs a band wider and higher than this, in points. */
export const MIN_AREA_SIDE = 2;

export type AnalysisReason = "content" | "text" | "image";
export interface PageAnalysis {
  page: number;
  reasons: AnalysisReason[];
}

/** Find is possible with a search text, an expression or a preset. */
export function canFind(text: string, pattern: string, presets: readonly FindPreset[]): boolean {
  return text.trim() !== "" || pattern.trim() !== "" || presets.length > 0;
}

/** The query sent: text and pattern trimmed and left out when blank; the back end's defaults for the rest. */
export function findQuery(text: string, pattern: string, presets: readonly FindPreset[]): FindQuery {
  const query: FindQuery = { presets: FIND_PRESETS.filter((p) => presets.includes(p)) };
  if (text.trim() !== "") query.text = text.trim();
  if (pattern.trim() !== "") query.pattern = pattern.trim();
  return query;
}

const clip = (p: Point, size: [number, number]): Point => ({
  x: Math.max(0, Math.min(p.x, size[0])),
  y: Math.max(0, Math.min(p.y, size[1])),
});

/** The band between two page points with both corners kept on the page. */
export function clampedBand(start: Point, now: Point, size: [number, number]): Rect {
  return bandRect(clip(start, size), clip(now, size));
}

/** Whether a band is large enough to become a mark. */
export const isMarkBand = (band: Rect) => band.w > MIN_AREA_SIDE && band.h > MIN_AREA_SIDE;

const codePoints = (text: string) => Array.from(text);

/** The selected text of each segment the ranges cover, joined by single blanks. */
export function selectedText(ranges: readonly CharRange[], segments: readonly TextSegment[]): string {
  const parts: string[] = [];
  for (const segment of segments) {
    const chars = codePoints(segment.text);
    const end = segment.start + chars.length;
    for (const range of ranges) {
      const from = Math.max(range.start, segment.start);
      const to = Math.min(range.end, end);
      if (to > from) parts.push(chars.slice(from - segment.start, to - segment.start).join(""));
    }
  }
  return parts
    .map((part) => part.trim())
    .filter((part) => part !== "")
    .join(" ");
}

/** The pages switched on at first in the choice box: those whose content cannot be read. */
export const initialRasterPages = (analysis: readonly PageAnalysis[]): number[] =>
  analysis.filter((entry) => entry.reasons.includes("content")).map((entry) => entry.page);

/** "Page 3 · unreadable page content, text in an unknown layout" */
export function analysisLabel(entry: PageAnalysis, { t }: Pick<Translator, "t">): string {
  const reasons = entry.reasons.map((reason) => t(`redact.reason.${reason}`)).join(", ");
  return `${t("redact.page", { page: entry.page + 1 })} · ${reasons}`;
}

/** The marks as the apply job takes them. */
export const applyMarks = (marks: readonly RedactionMark[]): Mark[] =>
  marks.map((mark) => ({ page: mark.page, rects: mark.rects, text: mark.text ?? undefined, source: mark.source ?? undefined }));

/** The marks' texts, as the back end looks for them outside page content after a redaction. */
export const markTexts = (marks: readonly RedactionMark[]): string[] =>
  marks.flatMap((mark) => (mark.text && mark.text.trim() !== "" ? [mark.text] : []));

/** The marks as the analysis takes them: pages and rects only. */
export const analysisMarks = (marks: readonly RedactionMark[]) => marks.map((mark) => ({ page: mark.page, rects: mark.rects }));

export interface CoverSettings {
  fill: string;
  overlayText: string;
  touchedPaths: boolean;
}

export const defaultCover: CoverSettings = { fill: "#000000", overlayText: "", touchedPaths: false };

/** The apply options: no resolution is sent, the back end's own is used. */
export function applyOptions(cover: CoverSettings, rasterize: readonly number[]): ApplyOptions {
  const overlay = cover.overlayText.trim();
  return {
    fill: cover.fill,
    overlayText: overlay === "" ? null : overlay,
    rasterize: [...new Set(rasterize)].sort((a, b) => a - b),
    touchedPaths: cover.touchedPaths,
  };
}

/**
 * The pages the back end replaced with images although nobody chose them
 * (it found marked text still there, or could not read their content), 1-based
 * and joined by ", "; null when there are none.
 */
export function unchosenRasterPages(
  result: { rasterized?: readonly number[]; forced?: readonly number[] },
  chosen: readonly number[],
): string | null {
  const picked = new Set(chosen);
  const pages = [...new Set([...(result.forced ?? []), ...(result.rasterized ?? [])])]
    .filter((page) => !picked.has(page))
    .sort((a, b) => a - b);
  return pages.length === 0 ? null : pages.map((page) => page + 1).join(", ");
}

/** The source's name ("area" when the mark has none). */
export const sourceLabel = (mark: RedactionMark, { t }: Pick<Translator, "t">) => t(`redact.source.${mark.source ?? "area"}`);

/** A mark's row: its text or its source's name, and below it the page, with the source when the text is shown. */
export function markRow(mark: RedactionMark, i18n: Pick<Translator, "t">): { title: string; detail: string } {
  const source = sourceLabel(mark, i18n);
  const text = mark.text?.trim() ?? "";
  const page = i18n.t("redact.page", { page: mark.page + 1 });
  return text === "" ? { title: source, detail: page } : { title: text, detail: `${page} · ${source}` };
}
