// Whether a page is drawn as one image or as a coarse base image with sharp
// tiles of the part on screen.
import type { Rect } from "../client/types";
import { roundScale } from "./zoom";

export const WHOLE_PAGE_LIMIT = 6_000_000;
export const BASE_PIXELS = 2_000_000;
export const TILE = 1024;

export interface RenderPlan {
  baseScale: number;
  tiles: Rect[];
  tileScale: number;
}

/** pageSize in points; d device pixels per point; visible in device pixels of the full page, or null. */
export function planPageRender(pageSize: [number, number], d: number, visible: Rect | null): RenderPlan {
  const b = roundScale(d);
  const W = Math.max(1, Math.round(pageSize[0] * b));
  const H = Math.max(1, Math.round(pageSize[1] * b));
  if (W * H <= WHOLE_PAGE_LIMIT) return { baseScale: b, tiles: [], tileScale: b };
  const baseScale = roundScale(b * Math.sqrt(BASE_PIXELS / (W * H)));
  const tiles: Rect[] = [];
  if (visible) {
    const x0 = Math.max(0, visible.x);
    const y0 = Math.max(0, visible.y);
    const x1 = Math.min(W, visible.x + visible.w);
    const y1 = Math.min(H, visible.y + visible.h);
    if (x1 > x0 && y1 > y0) {
      for (let row = Math.floor(y0 / TILE); row <= Math.floor((y1 - 1) / TILE); row++) {
        for (let col = Math.floor(x0 / TILE); col <= Math.floor((x1 - 1) / TILE); col++) {
          const x = col * TILE;
          const y = row * TILE;
          tiles.push({ x, y, w: Math.min(TILE, W - x), h: Math.min(TILE, H - y) });
        }
      }
    }
  }
  return { baseScale, tiles, tileScale: b };
}
