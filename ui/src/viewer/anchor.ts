// Keeping a point of a page under a fixed point of the viewport while the layout changes.
import type { Layout } from "./layout";
import { rowAt } from "./layout";

export interface ZoomAnchor {
  time: number;
  page: number;
  fx: number;
  fy: number;
  /** The reference point in viewport coordinates. */
  rx: number;
  ry: number;
}

/** The page under the content point (rx + scrollLeft, ry + scrollTop) and the point's fractions within it. */
export function anchorAt(
  layout: Layout,
  scroll: { left: number; top: number },
  rx: number,
  ry: number,
  time: number,
): ZoomAnchor | null {
  if (layout.rows.length === 0) return null;
  const cx = scroll.left + rx;
  const cy = scroll.top + ry;
  const row = layout.rows[rowAt(layout.rows, cy)];
  const boxes = layout.boxes.filter((b) => row.pages.includes(b.page));
  const box = boxes.find((b) => cx >= b.x && cx <= b.x + b.w) ?? boxes[0];
  if (!box) return null;
  return { time, page: box.page, fx: (cx - box.x) / box.w, fy: (cy - box.y) / box.h, rx, ry };
}

/** The scroll offsets that put the anchor's point back under its reference point, or null without its page. */
export function scrollForAnchor(layout: Layout, anchor: ZoomAnchor): { left: number; top: number } | null {
  const box = layout.boxes.find((b) => b.page === anchor.page);
  if (!box) return null;
  return {
    left: Math.max(0, box.x + anchor.fx * box.w - anchor.rx),
    top: Math.max(0, box.y + anchor.fy * box.h - anchor.ry),
  };
}
