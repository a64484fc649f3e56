// Where each thumbnail stands in the sidebar's list.
export const THUMB_WIDTH = 116;
const LABEL = 26;
const SPACING = 10;

export interface ThumbEntry {
  page: number;
  y: number;
  imageHeight: number;
  height: number;
}

export function thumbnailEntries(sizes: [number, number][], rotation: number): { entries: ThumbEntry[]; height: number } {
  const turned = rotation === 90 || rotation === 270;
  const entries: ThumbEntry[] = [];
  let y = SPACING;
  sizes.forEach(([w, h], page) => {
    const imageHeight = Math.round((THUMB_WIDTH * (turned ? w : h)) / (turned ? h : w));
    entries.push({ page, y, imageHeight, height: imageHeight + LABEL });
    y += imageHeight + LABEL + SPACING;
  });
  return { entries, height: entries.length === 0 ? 0 : y };
}

/** The entries to mount: those overlapping the visible part widened by 300 pixels each way. */
export function mountedEntries(entries: ThumbEntry[], scrollTop: number, visibleHeight: number): ThumbEntry[] {
  const top = scrollTop - 300;
  const bottom = scrollTop + visibleHeight + 300;
  return entries.filter((e) => e.y + e.height >= top && e.y <= bottom);
}
