// @vitest-environment jsdom
// A page's base image is always the one of its latest revision and scale. The image asked for when the
// document opened cannot be withdrawn; when it arrives after the page asked for a newer one (the
// engine serves the newest request of a priority first), it must not cover that newer image.
import { act } from "react";
import { createRoot, type Root } from "react-dom/client";
import { afterEach, describe, expect, it, vi } from "vitest";
import type { PageImage, RenderHandle } from "./render";

interface Pending {
  scale: number;
  resolve(image: PageImage): void;
}
const asked: Pending[] = [];
let firstImage: Pending | null = null;

function deferred(scale: number, cancellable: boolean): { pending: Pending; handle: RenderHandle } {
  let resolve: (image: PageImage) => void = () => undefined;
  let reject: (reason: unknown) => void = () => undefined;
  const promise = new Promise<PageImage>((res, rej) => ((resolve = res), (reject = rej)));
  promise.catch(() => undefined);
  return { pending: { scale, resolve }, handle: { promise, cancel: cancellable ? () => reject("CANCELLED") : () => undefined } };
}

vi.mock("./render", () => ({
  CANCELLED: "CANCELLED",
  paintBitmap: vi.fn((canvas: HTMLCanvasElement, image: PageImage) => (canvas.dataset.shows = String(image.width))),
  recyclePixels: vi.fn(),
  releaseCanvas: vi.fn(),
  requestRender: vi.fn((_doc: number, _page: number, scale: number) => {
    const { pending, handle } = deferred(scale, true);
    asked.push(pending);
    return handle;
  }),
}));
vi.mock("./firstImage", () => ({
  // The document opened at scale 1: that image was asked for at open, before the view was built.
  claimFirstImage: vi.fn((_doc: number, _page: number, scale: number) => {
    if (scale !== 1 || firstImage !== null) return null;
    const { pending, handle } = deferred(scale, false);
    firstImage = pending;
    return handle;
  }),
}));
vi.mock("./pageCaches", () => ({ pageSegments: vi.fn(async () => []), pageLinks: vi.fn(async () => []) }));

import { PageView, type PageViewProps } from "./PageView";

(globalThis as any).IS_REACT_ACT_ENVIRONMENT = true;

const props = (change: Partial<PageViewProps>): PageViewProps => ({
  tabKey: "1", doc: 1, revision: 1, page: 0, size: [612, 792], cssScale: 1, rotation: 0,
  box: { page: 0, x: 0, y: 0, w: 612, h: 792 }, visible: null, hits: [], currentHit: null, onNavigate: () => undefined,
  label: "Page 1", ...change,
});
/** An image whose width tells which request it answers. */
const image = (tag: number): PageImage => ({ width: tag, height: 1, data: new Uint8ClampedArray(4) });

let root: Root | null = null;
afterEach(() => {
  act(() => root?.unmount());
  root = null;
  asked.length = 0;
  firstImage = null;
  vi.useRealTimers();
  document.body.innerHTML = "";
});

describe("the image the document opened with, arriving late", () => {
  it.each([
    ["the page changed", { revision: 2 }],
    ["the zoom changed", { cssScale: 2 }],
  ])("is dropped when %s before it came", async (_name, change) => {
    vi.useFakeTimers();
    const host = document.createElement("div");
    document.body.appendChild(host);
    root = createRoot(host);
    act(() => root!.render(<PageView {...props({})} />));
    expect(firstImage).not.toBeNull();
    act(() => root!.render(<PageView {...props(change)} />));
    // A new zoom asks for its image once it has held for a moment.
    act(() => vi.advanceTimersByTime(200));
    expect(asked).toHaveLength(1);

    await act(async () => asked[0].resolve(image(2)));
    await act(async () => firstImage!.resolve(image(1)));
    const canvas = host.querySelector<HTMLCanvasElement>("canvas.pdf-base")!;
    expect(canvas.dataset.shows).toBe("2");
    expect(canvas.style.opacity).toBe("1");
  });
});
