// Card images of the page organiser: looked up in the shared page-bitmap
// cache under "org:" + doc + ":" + revision + ":" + page, otherwise rendered
// at the card's scale with prefetch priority and kept there.
import type { DocumentId } from "../client/types";
import { useDocumentStore } from "../documents/documentStore";
import { cachedBitmap, storeBitmap, takeBitmap } from "../sidebar/bitmapCache";
import { recyclePixels, requestRender, type RenderHandle } from "../viewer/render";
import { cardScale } from "./organizeMaths";

export const cardKey = (doc: DocumentId, revision: number, page: number) => `org:${doc}:${revision}:${page}`;

export interface CardImageRequest {
  /** Resolves with the bitmap, or rejects when cancelled or failed (the card stays white). */
  promise: Promise<ImageBitmap>;
  cancel(): void;
}

interface Queued {
  urgent: boolean;
  order: number;
  start(): void;
}

// Requests made in one script turn go out together, so that the back end,
// which serves the newest prefetch first, draws the cards in view first and
// those in the margin after them: the margin's requests are sent first, then
// the visible ones from the last to the first.
let queued: Queued[] = [];
let ordinal = 0;

function flushQueued() {
  const batch = queued;
  queued = [];
  batch.sort((a, b) => (a.urgent === b.urgent ? b.order - a.order : a.urgent ? 1 : -1));
  for (const entry of batch) entry.start();
}

/**
 * The card image of a page: at once from the cache, else rendered. `urgent`
 * marks a card inside the visible part of the grid.
 */
export function requestCardImage(
  doc: DocumentId,
  revision: number,
  page: number,
  pageWidth: number,
  urgent = false,
): CardImageRequest {
  const key = cardKey(doc, revision, page);
  const known = cachedBitmap(key);
  if (known) return { promise: Promise.resolve(known), cancel: () => undefined };
  let handle: RenderHandle | null = null;
  let cancelled = false;
  let startRender: (handle: RenderHandle) => void = () => undefined;
  const rendered = new Promise<RenderHandle>((resolve) => (startRender = resolve));
  if (queued.length === 0) queueMicrotask(flushQueued);
  queued.push({
    urgent,
    order: ordinal++,
    start() {
      if (cancelled) return;
      handle = requestRender(doc, page, cardScale(pageWidth, window.devicePixelRatio || 1), null, "prefetch");
      startRender(handle);
    },
  });
  const promise = rendered
    .then((h) => h.promise)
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
  return {
    promise,
    cancel() {
      cancelled = true;
      handle?.cancel();
    },
  };
}

/**
 * After a reorder the pages look as before, only in new places: the images of
 * the old revision move to the new revision's keys (new index ← old index), so
 * the grid shows the new order at once instead of rendering every card again.
 */
export function carryCardImages(doc: DocumentId, fromRevision: number, toRevision: number, order: readonly number[]) {
  // Another change that came in between (an undo, say) may have changed how pages look.
  if (toRevision !== fromRevision + 1) return;
  const moved: [string, ImageBitmap][] = [];
  order.forEach((old, index) => {
    const bitmap = takeBitmap(cardKey(doc, fromRevision, old));
    if (bitmap) moved.push([cardKey(doc, toRevision, index), bitmap]);
  });
  for (const [key, bitmap] of moved) storeBitmap(key, bitmap);
}
