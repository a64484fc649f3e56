// The checks a chosen signature image passes before anything is drawn or
// stored: PNG or JPEG by its bytes, not by its name, and within the limits.

/** Files above this many bytes are refused before they are read (the back end's own image limit). */
export const MAX_IMAGE_FILE_BYTES = 30 * 1024 * 1024;
/** Decoded images above this many pixels are refused: scaling them down would take too much memory. */
export const MAX_IMAGE_PIXELS = 100_000_000;
/** The signature store keeps PNGs of at most 4 MiB. */
export const MAX_SIGNATURE_PNG_BYTES = 4 * 1024 * 1024;

export type ImageRefusal = "notImage" | "tooLarge";

/** "png" or "jpeg" from the file's first bytes, else null. */
export function imageKindOf(head: ArrayLike<number>): "png" | "jpeg" | null {
  const png = [0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a];
  if (head.length >= png.length && png.every((byte, i) => head[i] === byte)) return "png";
  if (head.length >= 3 && head[0] === 0xff && head[1] === 0xd8 && head[2] === 0xff) return "jpeg";
  return null;
}

/** Why a file of this size and these first bytes is refused, or null when it may be read. */
export function refuseImageFile(size: number, head: ArrayLike<number>): ImageRefusal | null {
  if (size > MAX_IMAGE_FILE_BYTES) return "tooLarge";
  return imageKindOf(head) === null ? "notImage" : null;
}

/** The byte length of the data a base64 data URL carries. */
export function dataUrlBytes(dataUrl: string): number {
  const payload = dataUrl.slice(dataUrl.indexOf(",") + 1);
  const padding = payload.endsWith("==") ? 2 : payload.endsWith("=") ? 1 : 0;
  return Math.floor((payload.length * 3) / 4) - padding;
}
