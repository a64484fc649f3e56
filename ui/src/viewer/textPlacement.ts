import type { TextSegment } from "../client/types";

/** Where a text-layer span goes: its top-left corner before the transform, its font size and its transform. */
export interface SpanPlacement {
  left: number;
  top: number;
  fontSize: number;
  transform: string;
}

/**
 * Places a segment's span over its glyphs: the font size is the segment's extent across its baseline and the text
 * is stretched along the baseline to the segment's length. A turned segment (a page turned by /Rotate) is turned
 * about the span's top-left corner, which is put at the corner of the box where the text starts.
 * `naturalWidth` is the text's width at `fontSize` 1 (for the stretch).
 */
export function spanPlacement(segment: TextSegment, cssScale: number, naturalWidth: number): SpanPlacement {
  const { x, y, w, h } = segment;
  const rotation = segment.rotation ?? 0;
  const sideways = rotation === 90 || rotation === 270;
  const fontSize = (sideways ? w : h) * cssScale;
  const length = (sideways ? h : w) * cssScale;
  const natural = naturalWidth * fontSize;
  const stretch = `scaleX(${natural === 0 ? 1 : length / natural})`;
  const corner: Record<number, [number, number]> = { 0: [x, y], 90: [x + w, y], 180: [x + w, y + h], 270: [x, y + h] };
  const [left, top] = corner[rotation] ?? [x, y];
  return {
    left: left * cssScale,
    top: top * cssScale,
    fontSize,
    transform: rotation === 0 ? stretch : `rotate(${rotation}deg) ${stretch}`,
  };
}
