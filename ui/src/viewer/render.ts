// Page images from the back end: numbered requests, cancelled in batches, and
// the raw RGBA reply painted into a canvas.
import { pdfRender, pdfRenderCancel } from "../client/commands";
import type { DocumentId, Rect, RenderPriority } from "../client/types";
import { noteRenderRequested, noteRendersCancelled } from "../testing/viewerProbe";

export interface PageImage {
  width: number;
  height: number;
  data: Uint8ClampedArray<ArrayBuffer>;
}

export interface RenderHandle {
  promise: Promise<PageImage>;
  cancel(): void;
}

export const CANCELLED = "CANCELLED";

let lastTicket = 0;
let pendingCancels: number[] = [];

// Pixel buffers given back once their image is painted, for the next replies
// to arrive in: scrolling through a book then reuses a few buffers instead of
// leaving megabytes of new arrays per page for the collector.
const POOL_LIMIT = 4;
const pixelPool: Uint8Array<ArrayBuffer>[] = [];

/** Gives the image's buffer back for a later reply; the image must not be used afterwards. */
export function recyclePixels(image: PageImage): void {
  const buffer = new Uint8Array(image.data.buffer);
  if (pixelPool.length < POOL_LIMIT && !pixelPool.some((b) => b.buffer === buffer.buffer)) pixelPool.push(buffer);
}

/** Drops the kept buffers (nothing is open any more). */
export function emptyPixelPool(): void {
  pixelPool.length = 0;
}

export const pixelPoolSize = () => pixelPool.length;

/** Reads [u32 LE width][u32 LE height][RGBA…] without copying the pixels. */
export function decodeRgba(bytes: Uint8Array): PageImage {
  if (bytes.length < 8) throw new Error("short page image");
  const view = new DataView(bytes.buffer, bytes.byteOffset, 8);
  const width = view.getUint32(0, true);
  const height = view.getUint32(4, true);
  if (bytes.length - 8 < width * height * 4) throw new Error("short page image");
  return { width, height, data: new Uint8ClampedArray(bytes.buffer as ArrayBuffer, bytes.byteOffset + 8, width * height * 4) };
}

function largestAt(buffers: Uint8Array[]): number {
  let at = 0;
  buffers.forEach((b, i) => {
    if (b.length > buffers[at].length) at = i;
  });
  return at;
}

function queueCancel(ticket: number) {
  if (pendingCancels.length === 0) {
    setTimeout(() => {
      const tickets = pendingCancels;
      pendingCancels = [];
      noteRendersCancelled(tickets.length);
      void pdfRenderCancel(tickets).catch(() => undefined);
    }, 0);
  }
  pendingCancels.push(ticket);
}

export function requestRender(
  doc: DocumentId,
  page: number,
  scale: number,
  tile: Rect | null,
  priority: RenderPriority,
): RenderHandle {
  const ticket = ++lastTicket;
  noteRenderRequested();
  let settled = false;
  let rejectCancelled: (reason: unknown) => void = () => undefined;
  const cancelled = new Promise<never>((_, reject) => (rejectCancelled = reject));
  const send = () => {
    // The largest kept buffer; a reply that does not fit arrives in a new one.
    const into = pixelPool.length > 0 ? pixelPool.splice(largestAt(pixelPool), 1)[0] : undefined;
    return pdfRender({ doc, page, scale, tile, ticket, priority, format: "rgba" }, into).then(decodeRgba);
  };
  // A page drawn ahead goes out after the requests of the pages on screen made in the same task (the
  // viewer asks for its pages top to bottom, the one above the screen first): the engine, idle, would
  // otherwise start it and the page looked at would wait for it. One cancelled by then is not sent.
  const reply =
    priority === "prefetch"
      ? Promise.resolve().then(() => (settled ? Promise.reject(CANCELLED) : send()))
      : send();
  const promise = Promise.race([reply, cancelled]).finally(() => (settled = true));
  promise.catch(() => undefined);
  return {
    promise,
    cancel() {
      if (settled) return;
      settled = true;
      queueCancel(ticket);
      rejectCancelled(CANCELLED);
    },
  };
}

/** Sizes the canvas to the image when they differ and writes the pixels at the origin. */
export function paintBitmap(canvas: HTMLCanvasElement, image: PageImage): void {
  if (canvas.width !== image.width) canvas.width = image.width;
  if (canvas.height !== image.height) canvas.height = image.height;
  const context = canvas.getContext("2d");
  if (!context || image.width === 0 || image.height === 0) return;
  context.putImageData(new ImageData(image.data, image.width, image.height), 0, 0);
}

/**
 * Gives back a canvas's pixel memory at once when its element goes away;
 * the web view would otherwise hold it until the element is collected.
 */
export function releaseCanvas(canvas: HTMLCanvasElement | null): void {
  if (!canvas) return;
  canvas.width = 0;
  canvas.height = 0;
}
