// The rules of the edit layer's gestures and of the link form: when a drag
// or a band sends anything, and that objects stay on the page.
import type { Rect } from "../client/types";
import { clampToPage, rectTravel, type Corner } from "../tools/pageGeometry";

/** A band narrower or lower than this, in points, does nothing. */
export const MIN_BAND = 4;
/** A move or resize that travels less than this, in points, is a click. */
export const MIN_TRAVEL = 0.5;

export function bandCounts(rect: Rect): boolean {
  return rect.w >= MIN_BAND && rect.h >= MIN_BAND;
}

/** The rect a released move or resize sends, or null when it was a click. */
export function transformTarget(from: Rect, to: Rect): Rect | null {
  return rectTravel(from, to) < MIN_TRAVEL ? null : to;
}

/** A moved rect, kept on a page of `size` points. */
export function keepMovedOnPage(rect: Rect, size: [number, number]): Rect {
  return clampToPage(rect, size);
}

/**
 * A resized rect kept on the page: the corner opposite `corner` stays where
 * it is and the sides shrink to what fits between it and the page's edge
 * (both by the same factor with `keepRatio`). A rect whose fixed corner is
 * itself off the page is moved onto it instead.
 */
export function keepResizedOnPage(
  from: Rect,
  corner: Corner,
  to: Rect,
  size: [number, number],
  keepRatio: boolean,
): Rect {
  const fixedLeft = corner === 1 || corner === 2;
  const fixedTop = corner === 2 || corner === 3;
  const fx = fixedLeft ? from.x : from.x + from.w;
  const fy = fixedTop ? from.y : from.y + from.h;
  const roomW = fixedLeft ? size[0] - fx : fx;
  const roomH = fixedTop ? size[1] - fy : fy;
  if (!(roomW > 0) || !(roomH > 0)) return clampToPage(to, size);
  let { w, h } = to;
  if (keepRatio) {
    const k = Math.min(1, roomW / w, roomH / h);
    w *= k;
    h *= k;
  } else {
    w = Math.min(w, roomW);
    h = Math.min(h, roomH);
  }
  return clampToPage({ x: fixedLeft ? fx : fx - w, y: fixedTop ? fy : fy - h, w, h }, size);
}

export type LinkChoice = { uri: string; targetPage: null } | { uri: null; targetPage: number };

/**
 * The link the form would add: the trimmed web address when one is typed,
 * else the 0-based page of a whole page number from 1 to `pageCount`, else
 * null (the confirm button stays disabled).
 */
export function linkChoice(address: string, pageText: string, pageCount: number): LinkChoice | null {
  const uri = address.trim();
  if (uri !== "") return { uri, targetPage: null };
  if (!/^\d+$/.test(pageText.trim())) return null;
  const page = Number(pageText.trim());
  return page >= 1 && page <= pageCount ? { uri: null, targetPage: page - 1 } : null;
}

/** The font size shown for a selected text object: one decimal. */
export function shownFontSize(fontSize: number | null): number {
  return fontSize === null || !Number.isFinite(fontSize) ? 0 : Math.round(fontSize * 10) / 10;
}
