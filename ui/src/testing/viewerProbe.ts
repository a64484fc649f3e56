// Under WebDriver the page counts its page-image requests and cancels and
// notes when each page is first drawn, for end-to-end tests and the
// open-to-first-page benchmark. Nothing of it exists in a normal run.
interface ViewerProbe {
  requested: number;
  cancelled: number;
  painted: { doc: number; page: number; at: number }[];
  /** Per "doc:page", the revision last drawn and when (a changed page drawn again). */
  drawn: Record<string, { revision: number; at: number }>;
  /** Page organiser cards whose image was drawn, with the revision it shows. */
  cards: { doc: number; revision: number; page: number; at: number }[];
  /** Per tab key, the tab state and the viewer size its pages were last laid out for. */
  laidOut: Record<string, { tab: unknown; width: number; height: number }>;
}

const active = typeof navigator !== "undefined" && navigator.webdriver === true;
const probe: ViewerProbe | null = active
  ? { requested: 0, cancelled: 0, painted: [], drawn: {}, cards: [], laidOut: {} }
  : null;
if (probe) (window as unknown as { viewerProbe: ViewerProbe }).viewerProbe = probe;

export function noteRenderRequested(): void {
  if (probe) probe.requested++;
}

export function noteRendersCancelled(count: number): void {
  if (probe) probe.cancelled += count;
}

/** Notes each drawing of a page, at the start of the next frame (the one that shows it). */
export function notePagePainted(doc: number, page: number, revision: number): void {
  if (!probe) return;
  requestAnimationFrame(() => {
    probe.drawn[`${doc}:${page}`] = { revision, at: performance.now() };
    if (!probe.painted.some((p) => p.doc === doc && p.page === page)) probe.painted.push({ doc, page, at: performance.now() });
  });
}

/** Notes a page organiser card drawn for a revision, at the start of the frame that shows it. */
export function noteCardDrawn(doc: number, revision: number, page: number): void {
  if (!probe) return;
  requestAnimationFrame(() => probe.cards.push({ doc, revision, page, at: performance.now() }));
}

/**
 * Notes the tab state (the store's own object) and the viewer size a tab's pages were just placed for:
 * while either differs from the present one, a re-layout is on its way and the pages may still move.
 */
export function noteViewerLaidOut(key: string, tab: unknown, width: number, height: number): void {
  if (probe) probe.laidOut[key] = { tab, width, height };
}
