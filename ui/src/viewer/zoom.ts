// Zoom steps, limits and the zoom of the wheel.
/** 0.1 to 64; a value that is not a finite number becomes 1. */
export function clampZoom(zoom: number): number {
  if (!Number.isFinite(zoom)) return 1;
  return Math.min(64, Math.max(0.1, zoom));
}

export const ZOOM_STEPS = [
  0.1, 0.25, 0.33, 0.5, 0.67, 0.75, 0.8, 0.9, 1, 1.1, 1.25, 1.5, 1.75, 2, 2.5, 3, 4, 5, 6, 8, 12, 16, 24, 32, 48, 64,
];

/** CSS pixels per point at zoom 1. */
export const CSS_PER_POINT = 96 / 72;

/** The next step above (direction > 0) or below the zoom; the limits beyond the ends. */
export function stepZoom(zoom: number, direction: number): number {
  if (direction > 0) return ZOOM_STEPS.find((step) => step > zoom + 1e-6) ?? 64;
  for (let i = ZOOM_STEPS.length - 1; i >= 0; i--) if (ZOOM_STEPS[i] < zoom - 1e-6) return ZOOM_STEPS[i];
  return 0.1;
}

export const zoomPercent = (zoom: number) => Math.round(zoom * 100);

export const wheelZoom = (zoom: number, deltaY: number) => clampZoom(zoom * Math.exp(-deltaY * 0.0025));

/** Device pixels per point, rounded to three decimals so the back end's cache sees repeats. */
export const roundScale = (scale: number) => Math.max(0.01, Math.round(scale * 1000) / 1000);
