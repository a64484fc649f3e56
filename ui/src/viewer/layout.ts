// Where the pages stand in the scrolled content, and the zoom that fits them.
import type { TabView } from "../documents/documentStore";
import { CSS_PER_POINT } from "./zoom";

export type PageSize = [number, number];

export interface PageBox {
  page: number;
  x: number;
  y: number;
  w: number;
  h: number;
}
export interface Row {
  y: number;
  h: number;
  pages: number[];
}
export interface Layout {
  boxes: PageBox[];
  rows: Row[];
  width: number;
  height: number;
}

export const GAP = 12;
export const PADDING = 20;

/** The pages of each row in page order: one per row, or pairs in two-page mode (page 0 alone with cover). */
export function rowsOf(count: number, mode: TabView["mode"], cover: boolean): number[][] {
  const rows: number[][] = [];
  if (mode !== "two") {
    for (let p = 0; p < count; p++) rows.push([p]);
    return rows;
  }
  let p = 0;
  if (cover && count > 0) rows.push([p++]);
  for (; p < count; p += 2) rows.push(p + 1 < count ? [p, p + 1] : [p]);
  return rows;
}

/** The index of the row holding page p. */
export function rowOfPage(p: number, mode: TabView["mode"], cover: boolean): number {
  if (mode !== "two") return p;
  if (cover) return p === 0 ? 0 : Math.floor((p - 1) / 2) + 1;
  return Math.floor(p / 2);
}

const turned = (size: PageSize, rotation: number): PageSize =>
  rotation === 90 || rotation === 270 ? [size[1], size[0]] : size;

export interface LayoutOptions {
  mode: TabView["mode"];
  cover: boolean;
  rotation: number;
  zoom: number;
  gap: number;
  padding: number;
  viewportWidth: number;
  current: number;
}

export function layoutPages(sizes: PageSize[], o: LayoutOptions): Layout {
  const s = o.zoom * CSS_PER_POINT;
  const n = sizes.length;
  const pageRows =
    o.mode === "single" ? (n === 0 ? [] : [[Math.max(0, Math.min(o.current, n - 1))]]) : rowsOf(n, o.mode, o.cover);
  const measured = pageRows.map((pages) => {
    const dims = pages.map((p) => {
      const [w, h] = turned(sizes[p], o.rotation);
      return [w * s, h * s] as const;
    });
    const width = dims.reduce((sum, d) => sum + d[0], 0) + o.gap * (pages.length - 1);
    const height = Math.max(...dims.map((d) => d[1]));
    return { pages, dims, width, height };
  });
  const widest = measured.reduce((max, row) => Math.max(max, row.width), 0);
  const width = Math.max(widest + 2 * o.padding, o.viewportWidth);
  const boxes: PageBox[] = [];
  const rows: Row[] = [];
  let y = o.padding;
  for (const row of measured) {
    let x = (width - row.width) / 2;
    row.pages.forEach((page, i) => {
      const [w, h] = row.dims[i];
      boxes.push({ page, x, y: y + (row.height - h) / 2, w, h });
      x += w + o.gap;
    });
    rows.push({ y, h: row.height, pages: row.pages });
    y += row.height + o.gap;
  }
  const height = (rows.length > 0 ? y - o.gap : y) + o.padding;
  return { boxes, rows, width, height };
}

export interface FitOptions {
  mode: TabView["mode"];
  cover: boolean;
  rotation: number;
  current: number;
  viewportWidth: number;
  viewportHeight: number;
  padding: number;
  gap: number;
}

/** The zoom at which the widest row fills the width ("width") or the current row fits whole ("page"). */
export function fitZoom(sizes: PageSize[], o: FitOptions, fit: "width" | "page"): number {
  if (sizes.length === 0) return 1;
  const rows = rowsOf(sizes.length, o.mode === "single" ? "continuous" : o.mode, o.cover).map((pages) => {
    const dims = pages.map((p) => turned(sizes[p], o.rotation));
    return {
      width: dims.reduce((sum, d) => sum + d[0], 0) * CSS_PER_POINT,
      height: Math.max(...dims.map((d) => d[1])) * CSS_PER_POINT,
      gaps: o.gap * (pages.length - 1),
    };
  });
  const availableWidth = Math.max(40, o.viewportWidth - 2 * o.padding - 1);
  const availableHeight = Math.max(40, o.viewportHeight - 2 * o.padding);
  if (fit === "width") {
    let widest = rows[0];
    for (const row of rows) if (row.width > widest.width) widest = row;
    return widest.width === 0 ? 1 : (availableWidth - widest.gaps) / widest.width;
  }
  const at = Math.min(rowOfPage(o.current, o.mode === "single" ? "continuous" : o.mode, o.cover), rows.length - 1);
  const row = rows[Math.max(0, at)];
  return Math.min((availableWidth - row.gaps) / row.width, availableHeight / row.height);
}

/** The row at a height: the last row whose top is at or above it; the first row above the first. */
export function rowAt(rows: Row[], y: number): number {
  let found = 0;
  for (let i = 0; i < rows.length; i++) {
    if (rows[i].y <= y) found = i;
    else break;
  }
  return found;
}
