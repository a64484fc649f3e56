// @vitest-environment jsdom
import { afterEach, describe, expect, it, vi } from "vitest";

const sent: { doc: number; page: number; scale: number }[] = [];
vi.mock("../client/commands", () => ({
  pdfRender: vi.fn(async (request: { doc: number; page: number; scale: number }) => {
    sent.push({ doc: request.doc, page: request.page, scale: request.scale });
    const bytes = new Uint8Array(12);
    new DataView(bytes.buffer).setUint32(0, 1, true);
    new DataView(bytes.buffer).setUint32(4, 1, true);
    return bytes;
  }),
  pdfRenderCancel: vi.fn(async () => null),
}));

import { claimFirstImage, fitWidthScale, noteViewerWidth, requestFirstImage } from "./firstImage";

const letter: [number, number][] = [
  [612, 792],
  [612, 792],
  [612, 792],
];
const around = { sidebar: "thumbnails", panel: null };

afterEach(() => {
  sent.length = 0;
  vi.useRealTimers();
});

describe("the image of the page a document opens at", () => {
  it("is asked for once at the viewer's scale and taken by the viewer's own request", async () => {
    noteViewerWidth(900, around);
    requestFirstImage(7, letter, 2, around);
    requestFirstImage(7, letter, 2, around);
    const scale = fitWidthScale(letter, 2, 900, window.devicePixelRatio || 1);
    expect(sent).toEqual([{ doc: 7, page: 2, scale }]);
    expect(claimFirstImage(7, 2, scale + 0.001)).toBeNull();
    const claimed = claimFirstImage(7, 2, scale);
    expect((await claimed!.promise).width).toBe(1);
    expect(claimFirstImage(7, 2, scale)).toBeNull();
  });

  it("is not asked for when the layout differs from the one the viewer was measured in", () => {
    noteViewerWidth(900, around);
    requestFirstImage(8, letter, 0, { sidebar: null, panel: null });
    requestFirstImage(8, letter, 0, { ...around, panel: "search" });
    requestFirstImage(8, letter, 5, around);
    expect(sent).toEqual([]);
  });

  it("is dropped when no viewer takes it", () => {
    vi.useFakeTimers();
    noteViewerWidth(900, around);
    requestFirstImage(9, letter, 1, around);
    const scale = fitWidthScale(letter, 1, 900, window.devicePixelRatio || 1);
    vi.advanceTimersByTime(5000);
    expect(claimFirstImage(9, 1, scale)).toBeNull();
  });
});
