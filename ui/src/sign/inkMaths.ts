// The pixel arithmetic of saved signatures: the box around the ink, the
// scaling to a longest side, and the fading of a photo's light paper.

export interface PixelBox {
  x: number;
  y: number;
  w: number;
  h: number;
}

/** Sides scaled down (never up) so that the longer one is at most `limit`; each side at least 1. */
export function fitWithin(width: number, height: number, limit: number): { width: number; height: number } {
  const factor = Math.min(1, limit / Math.max(width, height, 1));
  return { width: Math.max(1, Math.round(width * factor)), height: Math.max(1, Math.round(height * factor)) };
}

/** Alpha above which a pixel counts as ink. */
export const INK_ALPHA = 8;

/**
 * The box to keep of an RGBA image: the smallest box holding every pixel whose
 * alpha is above 8, grown on each side by 2 % of the image's longer side
 * (rounded) and kept inside the image; null when nothing is drawn.
 */
export function inkCropBox(rgba: ArrayLike<number>, width: number, height: number): PixelBox | null {
  let left = width;
  let top = height;
  let right = -1;
  let bottom = -1;
  for (let y = 0; y < height; y++) {
    const row = y * width * 4;
    for (let x = 0; x < width; x++) {
      if (rgba[row + x * 4 + 3] <= INK_ALPHA) continue;
      if (x < left) left = x;
      if (x > right) right = x;
      if (y < top) top = y;
      if (y > bottom) bottom = y;
    }
  }
  if (right < 0) return null;
  const margin = Math.round(0.02 * Math.max(width, height));
  const x0 = Math.max(0, left - margin);
  const y0 = Math.max(0, top - margin);
  const x1 = Math.min(width, right + 1 + margin);
  const y1 = Math.min(height, bottom + 1 + margin);
  return { x: x0, y: y0, w: x1 - x0, h: y1 - y0 };
}

/**
 * Makes near-white pixels transparent in place: with m the smallest of red,
 * green and blue, m ≥ 235 clears the pixel, m above 200 scales its alpha by
 * (235 − m) / 35, so paper vanishes and the ink's edge fades smoothly.
 */
export function clearLightPixels(rgba: { length: number; [index: number]: number }): void {
  for (let i = 0; i + 3 < rgba.length; i += 4) {
    const m = Math.min(rgba[i], rgba[i + 1], rgba[i + 2]);
    if (m >= 235) rgba[i + 3] = 0;
    else if (m > 200) rgba[i + 3] = Math.round((rgba[i + 3] * (235 - m)) / 35);
  }
}
