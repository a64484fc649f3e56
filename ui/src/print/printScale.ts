// The resolution pages are printed at.

export const PRINT_SCALE = 150 / 72;
/** The most pixels the back end renders in one image. */
export const MAX_RENDER_PIXELS = 16_777_216;

/**
 * The scale a page of [width, height] points is printed at: 150 dots per
 * inch, or for a page too large for one image at that resolution (a 24 × 36
 * inch drawing) the highest resolution whose image stays within the limit.
 */
export function printScale([width, height]: [number, number]): number {
  // Rounded up: the back end rounds each side of its 32-bit float product.
  const pixels = (scale: number) => Math.max(1, Math.ceil(width * scale)) * Math.max(1, Math.ceil(height * scale));
  if (pixels(PRINT_SCALE) <= MAX_RENDER_PIXELS) return PRINT_SCALE;
  let scale = Math.floor(Math.sqrt(MAX_RENDER_PIXELS / (width * height)) * 1000) / 1000;
  while (scale > 0.001 && pixels(scale) > MAX_RENDER_PIXELS) scale -= 0.001;
  return Math.max(0.001, scale);
}
