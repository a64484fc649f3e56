// The rows of the search results list: a heading before the first hit of
// each page, then the page's hits, each row at a fixed height so that the
// list can place any row without drawing the ones before it.
import type { SearchHit } from "../client/types";

/** Heights in CSS pixels; the style sheet gives the rows exactly these. */
export const PAGE_ROW_HEIGHT = 28;
export const HIT_ROW_HEIGHT = 48;

export type ResultRow =
  | { kind: "page"; top: number; page: number }
  | { kind: "hit"; top: number; hit: SearchHit; at: number };

export interface ResultRows {
  rows: ResultRow[];
  /** Where the row of each listed hit starts, by its index in the hit list. */
  hitTops: number[];
  height: number;
}

/** The rows of the first `limit` hits (sorted by page). */
export function resultRows(hits: readonly SearchHit[], limit: number): ResultRows {
  const rows: ResultRow[] = [];
  const hitTops: number[] = [];
  let top = 0;
  const count = Math.min(limit, hits.length);
  for (let at = 0; at < count; at++) {
    const hit = hits[at];
    if (at === 0 || hits[at - 1].page !== hit.page) {
      rows.push({ kind: "page", top, page: hit.page });
      top += PAGE_ROW_HEIGHT;
    }
    rows.push({ kind: "hit", top, hit, at });
    hitTops.push(top);
    top += HIT_ROW_HEIGHT;
  }
  return { rows, hitTops, height: top };
}

const rowHeight = (row: ResultRow) => (row.kind === "page" ? PAGE_ROW_HEIGHT : HIT_ROW_HEIGHT);

/**
 * The rows that overlap the band from `overscan` pixels above the scrolled
 * window to `overscan` below it: the first and one past the last index.
 */
export function rowsInView(rows: readonly ResultRow[], scrollTop: number, height: number, overscan: number): [number, number] {
  const top = scrollTop - overscan;
  const bottom = scrollTop + height + overscan;
  // The first row whose bottom is below the band's top.
  let lo = 0;
  let hi = rows.length;
  while (lo < hi) {
    const mid = (lo + hi) >> 1;
    if (rows[mid].top + rowHeight(rows[mid]) <= top) lo = mid + 1;
    else hi = mid;
  }
  let end = lo;
  while (end < rows.length && rows[end].top < bottom) end++;
  return [lo, end];
}
