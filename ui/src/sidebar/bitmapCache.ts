// Decoded thumbnail bitmaps shared by every list: at most 400, the least
// recently used dropped (and released) first.
const LIMIT = 400;
const bitmaps = new Map<string, ImageBitmap>();

export function cachedBitmap(key: string): ImageBitmap | undefined {
  const bitmap = bitmaps.get(key);
  if (bitmap) {
    bitmaps.delete(key);
    bitmaps.set(key, bitmap);
  }
  return bitmap;
}

export function storeBitmap(key: string, bitmap: ImageBitmap): void {
  bitmaps.delete(key);
  bitmaps.set(key, bitmap);
  while (bitmaps.size > LIMIT) {
    const oldest = bitmaps.keys().next().value as string;
    bitmaps.get(oldest)?.close();
    bitmaps.delete(oldest);
  }
}

/** Removes a bitmap from the cache without releasing it: the caller owns it now. */
export function takeBitmap(key: string): ImageBitmap | undefined {
  const bitmap = bitmaps.get(key);
  bitmaps.delete(key);
  return bitmap;
}

/**
 * Releases the bitmaps of every revision of a closed document: the sidebar's
 * keys start with its id, the page organiser's with "org:" and its id.
 */
export function forgetDocumentBitmaps(doc: number): void {
  const prefixes = [`${doc}:`, `org:${doc}:`];
  for (const [key, bitmap] of [...bitmaps]) {
    if (!prefixes.some((prefix) => key.startsWith(prefix))) continue;
    bitmap.close();
    bitmaps.delete(key);
  }
}

export const bitmapCacheSize = () => bitmaps.size;
