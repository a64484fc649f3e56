// Geometry of the comparison view's two columns: where each page stands,
// which page of the other document corresponds to a page, and where each
// column scrolls to keep both sides aligned or to show a change.
import type { Rect } from "../client/types";

export type Side = "a" | "b";
export type PagePair = [number | null, number | null];

export const COLUMN_MARGIN = 16;
export const PAGE_GAP = 12;

export interface ColumnLayout {
  /** CSS pixels per point. */
  k: number;
  tops: number[];
  lefts: number[];
  widths: number[];
  heights: number[];
  total: number;
}

/** Pages stacked from the top, centred, scaled so the widest fits the column less its margins. */
export function layoutColumn(sizes: readonly [number, number][], width: number): ColumnLayout {
  const widest = sizes.reduce((most, [w]) => Math.max(most, w), 0);
  const k = Math.max(0.1, (width - 2 * COLUMN_MARGIN) / Math.max(1, widest));
  const tops: number[] = [];
  const lefts: number[] = [];
  const widths: number[] = [];
  const heights: number[] = [];
  let top = COLUMN_MARGIN;
  for (const [w, h] of sizes) {
    tops.push(top);
    widths.push(w * k);
    heights.push(h * k);
    lefts.push((width - w * k) / 2);
    top += h * k + PAGE_GAP;
  }
  return { k, tops, lefts, widths, heights, total: top + COLUMN_MARGIN };
}

/**
 * The page on the other side corresponding to page: its own pair's page when
 * it has one, else the other side's page of the last pair before it; 0 when none.
 */
export function pairedPage(pairs: readonly PagePair[], page: number, fromA: boolean): number {
  let last: number | null = null;
  for (const pair of pairs) {
    const p = fromA ? pair[0] : pair[1];
    const q = fromA ? pair[1] : pair[0];
    if (q === null) continue;
    if (p === page) return q;
    if (p !== null && p <= page) last = q;
  }
  return last ?? 0;
}

/** The last page whose top is at or above scrollTop; the first page when above all. */
export function pageAtTop(layout: ColumnLayout, scrollTop: number): number {
  let low = 0;
  let high = layout.tops.length - 1;
  let found = 0;
  while (low <= high) {
    const mid = (low + high) >> 1;
    if (layout.tops[mid] <= scrollTop) {
      found = mid;
      low = mid + 1;
    } else {
      high = mid - 1;
    }
  }
  return found;
}

/** The other column's scroll top that shows the counterpart page at the same fraction. */
export function alignedScrollTop(
  from: ColumnLayout,
  to: ColumnLayout,
  pairs: readonly PagePair[],
  fromSide: Side,
  scrollTop: number,
): number {
  if (from.tops.length === 0) return 0;
  const page = pageAtTop(from, scrollTop);
  const fraction = (scrollTop - from.tops[page]) / Math.max(1, from.heights[page] + PAGE_GAP);
  const other = pairedPage(pairs, page, fromSide === "a");
  if (other >= to.tops.length) return 0;
  return to.tops[other] + fraction * (to.heights[other] + PAGE_GAP);
}

/** The scroll top that puts the rectangle (or the page top) a third of the way down the column. */
export function changeScrollTop(layout: ColumnLayout, page: number, rect: Rect | undefined, columnHeight: number): number {
  if (page >= layout.tops.length) return 0;
  const y = layout.tops[page] + (rect ? rect.y * layout.k : 0);
  return Math.max(0, y - columnHeight / 3);
}

/** Indices of the pages that overlap the visible range widened by margin above and below. */
export function pagesNear(layout: ColumnLayout, top: number, height: number, margin: number): Set<number> {
  const near = new Set<number>();
  const from = top - margin;
  const to = top + height + margin;
  for (let page = pageAtTop(layout, from); page < layout.tops.length; page++) {
    const pageTop = layout.tops[page];
    if (pageTop > to) break;
    if (pageTop + layout.heights[page] >= from) near.add(page);
  }
  return near;
}

export interface ColumnSync {
  /** A scroll of side to scrollTop; answers the other column's new scroll top, or null to leave it. */
  scrolled(side: Side, scrollTop: number, otherTop: number, otherMax: number, target: () => number): number | null;
  /** The next scroll of side is a move to top made on purpose (going to a change): it drives nothing. */
  expect(side: Side, top: number): void;
}

/**
 * Keeps two columns aligned without them driving each other: a column moved
 * by the other's scroll does not send its own scroll back, and the columns
 * moved to show a change both stay where they were put.
 */
export function createColumnSync(): ColumnSync {
  let lock: Side | null = null;
  const expected: Partial<Record<Side, number>> = {};
  return {
    scrolled(side, scrollTop, otherTop, otherMax, target) {
      const other: Side = side === "a" ? "b" : "a";
      const wanted = expected[side];
      if (wanted !== undefined) {
        delete expected[side];
        if (Math.abs(wanted - scrollTop) <= 1) return null;
      }
      if (lock === other) {
        lock = null;
        return null;
      }
      const top = Math.max(0, Math.min(target(), otherMax));
      if (Math.abs(otherTop - top) <= 1) return null;
      lock = side;
      return top;
    },
    expect(side, top) {
      lock = null;
      expected[side] = top;
    },
  };
}
