// Geometry shared by the page layers that take pointer input (content edit,
// annotations, redaction): pointer to page point, bands, corner resizing and
// keeping rectangles on the page. Points and rects are in view space: points
// at scale 1, origin at the top left of the unrotated page, y down.
import type { Rect } from "../client/types";

export interface Point {
  x: number;
  y: number;
}

/**
 * The page point under the pointer. `pageElement` is the page's element as
 * displayed (the one carrying `data-page`, turned by the view rotation);
 * `size` is the unrotated page size in points.
 */
export function pointerToPage(
  pointer: { clientX: number; clientY: number },
  pageElement: Element,
  rotation: number,
  size: [number, number],
  cssScale: number,
): Point {
  const box = pageElement.getBoundingClientRect();
  const ox = pointer.clientX - box.left;
  const oy = pointer.clientY - box.top;
  const W = size[0] * cssScale;
  const H = size[1] * cssScale;
  let x = ox;
  let y = oy;
  switch (((rotation % 360) + 360) % 360) {
    case 90:
      x = oy;
      y = H - ox;
      break;
    case 180:
      x = W - ox;
      y = H - oy;
      break;
    case 270:
      x = W - oy;
      y = ox;
      break;
  }
  const scale = cssScale > 0 ? cssScale : 1;
  return { x: x / scale, y: y / scale };
}

/** The page element (`data-page`) that holds `node`, or null outside any page. */
export function enclosingPage(node: EventTarget | null): Element | null {
  return node instanceof Element ? node.closest("[data-page]") : null;
}

/** A page point placed inside a layer drawn at `cssScale`. */
export function rectStyle(r: Rect, cssScale: number) {
  return { left: r.x * cssScale, top: r.y * cssScale, width: r.w * cssScale, height: r.h * cssScale };
}

/** The normalised rectangle between two points. */
export function bandRect(a: Point, b: Point): Rect {
  return { x: Math.min(a.x, b.x), y: Math.min(a.y, b.y), w: Math.abs(b.x - a.x), h: Math.abs(b.y - a.y) };
}

/** `rect` shifted by the pointer's travel from `start` to `now`. */
export function movedRect(rect: Rect, start: Point, now: Point): Rect {
  return { x: rect.x + now.x - start.x, y: rect.y + now.y - start.y, w: rect.w, h: rect.h };
}

/** How far a move or resize went: |Δx| + |Δy| + |Δw| + |Δh|; a gesture below half a point is a click. */
export function rectTravel(from: Rect, to: Rect): number {
  return Math.abs(to.x - from.x) + Math.abs(to.y - from.y) + Math.abs(to.w - from.w) + Math.abs(to.h - from.h);
}

/** Corners: 0 top-left, 1 top-right, 2 bottom-right, 3 bottom-left. */
export type Corner = 0 | 1 | 2 | 3;

/**
 * The rect while corner `corner` of `from` is dragged to `pointer`. The
 * opposite corner stays fixed; each side is at least `minSide`. With
 * `keepRatio` both sides grow by the larger of the two factors. The rect
 * never flips: it keeps extending from the fixed corner towards the dragged
 * corner's side.
 */
export function resizeFromCorner(from: Rect, corner: Corner, pointer: Point, keepRatio: boolean, minSide = 4): Rect {
  const left = corner === 1 || corner === 2; // the fixed corner is on the left
  const top = corner === 2 || corner === 3; // the fixed corner is on the top
  const fx = left ? from.x : from.x + from.w;
  const fy = top ? from.y : from.y + from.h;
  let w = Math.max(minSide, Math.abs(pointer.x - fx));
  let h = Math.max(minSide, Math.abs(pointer.y - fy));
  if (keepRatio && from.w > 0 && from.h > 0) {
    const k = Math.max(w / from.w, h / from.h);
    w = from.w * k;
    h = from.h * k;
  }
  return { x: left ? fx : fx - w, y: top ? fy : fy - h, w, h };
}

/** `rect` moved onto a page of `size` points: x in 0..W − w, y in 0..H − h, never below 0. */
export function clampToPage(rect: Rect, size: [number, number]): Rect {
  const x = Math.max(0, Math.min(rect.x, size[0] - rect.w));
  const y = Math.max(0, Math.min(rect.y, size[1] - rect.h));
  return { x, y, w: rect.w, h: rect.h };
}

/** A w × h rect centred on `p`. */
export function centeredRect(p: Point, w: number, h: number): Rect {
  return { x: p.x - w / 2, y: p.y - h / 2, w, h };
}

/** The end of a line from `start`; with `shift` its direction is rounded to a multiple of 45 degrees, length kept. */
export function snapAngle(start: Point, end: Point, shift: boolean): Point {
  if (!shift) return end;
  const dx = end.x - start.x;
  const dy = end.y - start.y;
  const length = Math.hypot(dx, dy);
  if (length === 0) return end;
  const step = Math.PI / 4;
  const angle = Math.round(Math.atan2(dy, dx) / step) * step;
  return { x: start.x + length * Math.cos(angle), y: start.y + length * Math.sin(angle) };
}
