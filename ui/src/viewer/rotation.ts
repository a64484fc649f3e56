// The view rotation: a turn of the display only, never written into the file.
import type { Rect } from "../client/types";

export type Rotation = 0 | 90 | 180 | 270;

export const addRotation = (a: number, b: number) => ((((a + b) % 360) + 360) % 360) as Rotation;

/** The transform that turns the unrotated W × H box about its top-left corner into place. */
export function rotationTransform(rotation: number, W: number, H: number): string | undefined {
  switch (rotation) {
    case 90:
      return `translate(${H}px, 0px) rotate(90deg)`;
    case 180:
      return `translate(${W}px, ${H}px) rotate(180deg)`;
    case 270:
      return `translate(0px, ${W}px) rotate(270deg)`;
    default:
      return undefined;
  }
}

/** Maps a rectangle of the displayed (rotated) box back into the unrotated W × H box. */
export function unrotateRect(r: Rect, rotation: number, W: number, H: number): Rect {
  switch (rotation) {
    case 90:
      return { x: r.y, y: H - (r.x + r.w), w: r.h, h: r.w };
    case 180:
      return { x: W - (r.x + r.w), y: H - (r.y + r.h), w: r.w, h: r.h };
    case 270:
      return { x: W - (r.y + r.h), y: r.x, w: r.h, h: r.w };
    default:
      return r;
  }
}
