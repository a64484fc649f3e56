// What each gesture on the page sends: the rectangles of clicks and bands and
// the annotation specs built from a tool's style. Points and rects are in view
// space (points, origin at the top left of the page as displayed).
import type { AnnotationSpec, Rect } from "../client/types";
import { centeredRect, clampToPage, type Point } from "../tools/pageGeometry";
import type { CharRange } from "../tools/selectionRanges";
import type { MarkupTool, ToolStyle } from "./annotateStyles";

type Size = [number, number];

const box = (r: Rect) => ({ x: r.x, y: r.y, w: r.w, h: r.h });
/** Fill is left out when there is none. */
const withFill = (spec: AnnotationSpec, fill: string | null): AnnotationSpec => (fill ? { ...spec, fill } : spec);

export function markupSpec(kind: MarkupTool, ranges: CharRange[], style: ToolStyle): AnnotationSpec {
  return { kind, ranges: ranges.map((r) => [r.start, r.end]), color: style.color, opacity: style.opacity };
}

/** A 24-point note centred on the point, on the page. */
export function noteSpec(p: Point, size: Size, style: ToolStyle): AnnotationSpec {
  return { kind: "note", rect: box(clampToPage({ x: p.x - 12, y: p.y - 12, w: 24, h: 24 }, size)), color: style.color };
}

/** A 150 × 45 stamp centred on the point, on the page; the stamp keeps its own colour. */
export function stampSpec(p: Point, name: string, size: Size, style: ToolStyle): AnnotationSpec {
  return { kind: "stamp", stamp: name, rect: box(clampToPage(centeredRect(p, 150, 45), size)), opacity: style.opacity };
}

/** An image stamp 160 points wide from just left of and above the point; the back end sets its height. */
export function imageSpec(p: Point, path: string): AnnotationSpec {
  return { kind: "stamp", rect: { x: Math.max(0, p.x - 80), y: Math.max(0, p.y - 20), w: 160, h: 0 }, image: { path } };
}

/** Whether a stroke takes `p` after `last`: at least 1.2 screen pixels away, in points. */
export function strokeTakes(last: Point, p: Point, cssScale: number): boolean {
  return Math.hypot(p.x - last.x, p.y - last.y) >= 1.2 / Math.max(cssScale, 0.1);
}

export function inkSpec(points: Point[], style: ToolStyle): AnnotationSpec {
  return {
    kind: "ink",
    ink: [points.map((p) => [p.x, p.y] as [number, number])],
    color: style.color,
    width: style.width,
    opacity: style.opacity,
  };
}

/** A line or arrow between two points, or null when it is shorter than 3 points. */
export function lineSpec(kind: "line" | "arrow", a: Point, b: Point, style: ToolStyle): AnnotationSpec | null {
  if (Math.hypot(b.x - a.x, b.y - a.y) < 3) return null;
  return { kind, line: [a.x, a.y, b.x, b.y], color: style.color, width: style.width, opacity: style.opacity };
}

/**
 * The rect a band gesture ends with. A band with a side below 6 points is a click: a free-text box
 * 200 points wide whose top lies 0.8 × font size above the press, or an 80 × 50 shape centred on it.
 */
export function bandResult(tool: "square" | "circle" | "freetext", press: Point, band: Rect, fontSize: number, size: Size): Rect {
  if (band.w >= 6 && band.h >= 6) return band;
  if (tool === "freetext") return clampToPage({ x: press.x, y: press.y - 0.8 * fontSize, w: 200, h: 1.6 * fontSize + 6 }, size);
  return clampToPage(centeredRect(press, 80, 50), size);
}

export function shapeSpec(kind: "square" | "circle", rect: Rect, style: ToolStyle): AnnotationSpec {
  return withFill({ kind, rect: box(rect), color: style.color, width: style.width, opacity: style.opacity }, style.fill);
}

/** Stamps and notes keep their proportions when resized; the rest only with Shift. */
export function resizeKeepsRatio(kind: string, shift: boolean): boolean {
  return kind === "stamp" || kind === "note" || shift;
}

export interface FreeTextCommitInput {
  rect: Rect;
  /** The text as it was (editing an existing annotation) or null for a new box. */
  before: string | null;
  text: string;
  /** The text area's content height in CSS pixels. */
  contentHeight: number;
  cssScale: number;
  size: Size;
  style: ToolStyle;
}

/**
 * What closing the free-text box sends: nothing, the changed text and rect of an existing
 * annotation (an emptied text too), or a new free-text annotation with non-empty text.
 */
export function freeTextCommit(input: FreeTextCommitInput): { update: AnnotationSpec } | { add: AnnotationSpec } | null {
  const text = input.text.replace(/\s+$/u, "");
  const height = Math.max(input.rect.h, input.contentHeight / (input.cssScale > 0 ? input.cssScale : 1));
  const rect = box(clampToPage({ ...input.rect, h: height }, input.size));
  if (input.before !== null) return text === input.before ? null : { update: { contents: text, rect } };
  if (text === "") return null;
  return {
    add: withFill({ kind: "freetext", rect, contents: text, fontSize: input.style.fontSize, color: input.style.color }, input.style.fill),
  };
}
