// Card images of the page organiser: looked up in the shared page-bitmap
// cache under "org:" + doc + ":" + revision + ":" + page, otherwise rendered
// at the card's scale with prefetch priority and kept there.
import type { DocumentId } from "../client/types";
import { useDocumentStore } from "../documents/documentStore";
import { cachedBitmap, storeBitmap, takeBitmap } from "../sidebar/bitmapCache";
import { recyclePixels, requestRender } from "../viewer/render";
import { cardScale } from "./organizeMaths";

export const cardKey = (doc: DocumentId, revision: number, page: number) => `org:${doc}:${revision}:${page}`;

export interface CardImageRequest {
  /** Resolves with the bitmap, or rejects when cancelled or failed (the card stays white). */
  promise: Promise<ImageBitmap>;
  cancel(): void;
}

export function requestCardImage(
  doc: DocumentId,
  revision: number,
  page: number,
  pageWidth: number,
): CardImageRequest {
  const key = cardKey(doc, revision, page);
  const known = cachedBitmap(key);
  if (known) return { promise: Promise.resolve(known), cancel: () => undefined };
  const handle = requestRender(doc, page, cardScale(pageWidth, window.devicePixelRatio || 1), null, "prefetch");
  const promise = handle.promise
    .then((image) =>
      createImageBitmap(new ImageData(image.data, image.width, image.height)).then((bitmap) => {
        recyclePixels(image);
        return bitmap;
      }),
    )
    .then((bitmap) => {
      // A bitmap that arrives after its document closed is released at once.
      if (!useDocumentStore.getState().tabs.some((tab) => tab.doc.id === doc)) {
        bitmap.close();
        throw new Error("closed");
      }
      storeBitmap(key, bitmap);
      return bitmap;
    });
  promise.catch(() => undefined);
  return { promise, cancel: handle.cancel };
}

/**
 * After a reorder the pages look as before, only in new places: the images of
 * the old revision move to the new revision's keys (new index ← old index), so
 * the grid shows the new order at once instead of rendering every card again.
 */
export function carryCardImages(doc: DocumentId, fromRevision: number, toRevision: number, order: readonly number[]) {
  const moved: [string, ImageBitmap][] = [];
  order.forEach((old, index) => {
    const bitmap = takeBitmap(cardKey(doc, fromRevision, old));
    if (bitmap) moved.push([cardKey(doc, toRevision, index), bitmap]);
  });
  for (const [key, bitmap] of moved) storeBitmap(key, bitmap);
}
