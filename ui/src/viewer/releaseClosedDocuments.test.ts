// @vitest-environment jsdom
import { describe, expect, it, vi } from "vitest";

vi.mock("../client/commands", () => ({
  pdfPageText: vi.fn(async () => ({ segments: [] })),
  pdfLinks: vi.fn(async () => []),
  pdfContentObjects: vi.fn(async () => []),
}));

import type { DocumentState } from "../client/types";
import { defaultTabView, useDocumentStore, type DocumentTab } from "../documents/documentStore";
import { contentObjectCache } from "../edit/contentObjectCache";
import { bitmapCacheSize, cachedBitmap, storeBitmap } from "../sidebar/bitmapCache";
import { pageCacheSizes, pageLinks, pageSegments } from "./pageCaches";
import { installClosedDocumentRelease } from "./releaseClosedDocuments";

const tab = (id: number): DocumentTab => ({
  key: String(id),
  doc: {
    id, name: `${id}.pdf`, path: `/tmp/${id}.pdf`, revision: 1, pageCount: 3, pageSizes: Array(3).fill([612, 792]),
    dirty: false, canUndo: false, canRedo: false, undoLabel: null, redoLabel: null, encrypted: false, fileSize: 1,
  } as DocumentState,
  view: defaultTabView,
  bookmarks: [],
  nav: null,
});

describe("closing a document", () => {
  it("empties the shared caches of its pages and releases its thumbnails, leaving the other documents' entries", async () => {
    const stop = installClosedDocumentRelease();
    useDocumentStore.setState({ tabs: [tab(1), tab(11)], active: "1" });
    const bitmaps = new Map<string, { close: ReturnType<typeof vi.fn> }>();
    for (const doc of [1, 11]) {
      for (const revision of [1, 2]) {
        for (let page = 0; page < 3; page++) {
          await pageSegments(doc, revision, page);
          await pageLinks(doc, revision, page);
          await contentObjectCache.read(doc, revision, page);
          const bitmap = { close: vi.fn() };
          bitmaps.set(`${doc}:${revision}:${page}:0`, bitmap);
          storeBitmap(`${doc}:${revision}:${page}:0`, bitmap as unknown as ImageBitmap);
        }
      }
    }
    expect(pageCacheSizes()).toEqual({ texts: 12, links: 12 });

    useDocumentStore.setState({ tabs: [tab(11)], active: "11" });
    expect(pageCacheSizes()).toEqual({ texts: 6, links: 6 });
    expect(bitmapCacheSize()).toBe(6);
    expect(cachedBitmap("11:2:2:0")).toBeDefined();
    expect([contentObjectCache.peek(1, 2, 2), contentObjectCache.peek(11, 2, 2)]).toEqual([undefined, []]);
    for (const [key, bitmap] of bitmaps) expect(bitmap.close).toHaveBeenCalledTimes(key.startsWith("1:") ? 1 : 0);

    useDocumentStore.setState({ tabs: [], active: null });
    expect(pageCacheSizes()).toEqual({ texts: 0, links: 0 });
    expect(bitmapCacheSize()).toBe(0);
    stop();
  });
});
