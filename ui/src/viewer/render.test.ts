import { describe, expect, it, vi } from "vitest";

const intos: (Uint8Array | undefined)[] = [];
const sent: { page: number; priority: string }[] = [];
vi.mock("../client/commands", () => ({
  pdfRender: vi.fn(async (request: { page: number; priority: string }, into?: Uint8Array) => {
    intos.push(into);
    sent.push({ page: request.page, priority: request.priority });
    // A 2 x 1 image: the reply lands in the given buffer when it is large enough, as the bridge does.
    const bytes = into && into.length >= 16 ? into.subarray(0, 16) : new Uint8Array(16);
    new DataView(bytes.buffer, bytes.byteOffset).setUint32(0, 2, true);
    new DataView(bytes.buffer, bytes.byteOffset).setUint32(4, 1, true);
    return bytes;
  }),
  pdfRenderCancel: vi.fn(async () => null),
}));

import { CANCELLED, emptyPixelPool, pixelPoolSize, recyclePixels, requestRender } from "./render";

describe("page image buffers", () => {
  it("lets a later reply arrive in the buffer of an image already painted, once, until everything closes", async () => {
    const first = await requestRender(1, 0, 1, null, "visible").promise;
    expect(intos[0]).toBeUndefined();
    recyclePixels(first);
    recyclePixels(first);
    expect(pixelPoolSize()).toBe(1);
    const second = await requestRender(1, 1, 1, null, "visible").promise;
    expect(intos[1]?.buffer).toBe(first.data.buffer);
    expect(second.data.buffer).toBe(first.data.buffer);
    expect([second.width, second.height]).toEqual([2, 1]);
    expect(pixelPoolSize()).toBe(0);
    recyclePixels(second);
    emptyPixelPool();
    expect(pixelPoolSize()).toBe(0);
  });
});

describe("request order", () => {
  it("sends the pages on screen before pages drawn ahead asked for in the same task, and drops those cancelled", async () => {
    sent.length = 0;
    const above = requestRender(1, 4, 1, null, "prefetch");
    const dropped = requestRender(1, 3, 1, null, "prefetch");
    const shown = requestRender(1, 5, 1, null, "visible");
    dropped.cancel();
    await Promise.all([above.promise, shown.promise]);
    await expect(dropped.promise).rejects.toBe(CANCELLED);
    expect(sent).toEqual([
      { page: 5, priority: "visible" },
      { page: 4, priority: "prefetch" },
    ]);
  });
});
