// The image of the page a document opens at, asked for as soon as the back end has opened it, while
// the interface still builds the view (about as long as the back end takes to draw the page). The
// scale is the one the viewer will ask for at fit width, known when a viewer measured itself in a
// window laid out as now: same window width, pixel ratio, sidebar and tool panel. The viewer then
// takes the image of that request instead of asking again; one nobody takes is dropped.
import type { DocumentId } from "../client/types";
import { fitZoom, GAP, PADDING, type PageSize } from "./layout";
import { type PageImage, type RenderHandle, requestRender } from "./render";
import { planPageRender } from "./renderPlan";
import { clampZoom, CSS_PER_POINT } from "./zoom";

/** What decides the viewer's width besides the window: the panels beside it. */
export interface Surroundings {
  sidebar: string | null;
  panel: string | null;
}

const UNCLAIMED_MS = 3000;

let measured: { layout: string; width: number } | null = null;
const early = new Map<string, Promise<PageImage>>();

const layoutOf = (around: Surroundings) =>
  `${window.innerWidth}@${window.devicePixelRatio || 1}:${around.sidebar ?? ""}:${around.panel ?? ""}`;
const keyOf = (doc: DocumentId, page: number, scale: number) => `${doc}:${page}:${scale}`;

/** The viewer's width as it measured it, with the window's layout at that moment. */
export function noteViewerWidth(width: number, around: Surroundings): void {
  if (width > 0) measured = { layout: layoutOf(around), width };
}

const fitWidthZoom = (sizes: PageSize[], page: number, viewportWidth: number) =>
  clampZoom(
    fitZoom(
      sizes,
      { mode: "continuous", cover: false, rotation: 0, current: page, viewportWidth, viewportHeight: 0, padding: PADDING, gap: GAP },
      "width",
    ),
  );

/** The scale of the whole-page image the viewer asks for at fit width in a continuous column. */
export function fitWidthScale(sizes: PageSize[], page: number, viewportWidth: number, ratio: number): number {
  return planPageRender(sizes[page], fitWidthZoom(sizes, page, viewportWidth) * CSS_PER_POINT * ratio, null).baseScale;
}

/**
 * The zoom a new tab's viewer will fit to, when the viewer's width in this layout is known; null
 * otherwise. A tab that starts at it is not laid out and drawn a second time once the viewer has
 * measured itself.
 */
export function predictedFitZoom(sizes: PageSize[], page: number, around: Surroundings): number | null {
  if (!measured || measured.layout !== layoutOf(around) || page < 0 || page >= sizes.length) return null;
  return fitWidthZoom(sizes, page, measured.width);
}

/** Asks for the page's image when the viewer's width in this layout is known; nothing otherwise. */
export function requestFirstImage(doc: DocumentId, sizes: PageSize[], page: number, around: Surroundings): void {
  if (predictedFitZoom(sizes, page, around) === null) return;
  const scale = fitWidthScale(sizes, page, measured!.width, window.devicePixelRatio || 1);
  const key = keyOf(doc, page, scale);
  if (early.has(key)) return;
  const handle = requestRender(doc, page, scale, null, "visible");
  early.set(key, handle.promise);
  setTimeout(() => {
    if (early.get(key) === handle.promise) {
      early.delete(key);
      handle.cancel();
    }
  }, UNCLAIMED_MS);
}

/** The early request for exactly this image, taken by its one caller; null when there is none. */
export function claimFirstImage(doc: DocumentId, page: number, scale: number): RenderHandle | null {
  const key = keyOf(doc, page, scale);
  const promise = early.get(key);
  if (!promise) return null;
  early.delete(key);
  return { promise, cancel: () => undefined };
}
