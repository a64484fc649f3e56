// @vitest-environment jsdom
import { beforeEach, describe, expect, it, vi } from "vitest";

const started: { args: unknown[]; onEvent: (event: SearchEvent) => void }[] = [];
vi.mock("../client/commands", () => ({
  pdfSearchStart: vi.fn(async (...args: unknown[]) => {
    started.push({ args, onEvent: args[4] as (event: SearchEvent) => void });
    return started.length;
  }),
  pdfSearchCancel: vi.fn(async () => null),
}));

import * as client from "../client/commands";
import type { DocumentState, SearchEvent, SearchHit } from "../client/types";
import { defaultTabView, useDocumentStore } from "../documents/documentStore";
import { BATCH_MS, installSearchRefresh, mergeHitBatch, mergePageHits, run, searchOf, stepHit, stepIndex, useSearchStore } from "./searchStore";

const hit = (page: number, index: number, y = 100): SearchHit => ({
  page, index, rects: [{ x: 10, y, w: 20, h: 10 }, { x: 10, y: y + 14, w: 20, h: 10 }], before: "", matched: "x", after: "",
});

const doc: DocumentState = {
  id: 7, name: "a.pdf", path: "/tmp/a.pdf", revision: 1, pageCount: 10, pageSizes: Array(10).fill([612, 792]),
  dirty: false, canUndo: false, canRedo: false, undoLabel: null, redoLabel: null, encrypted: false, fileSize: 1,
};

const flush = () => new Promise((resolve) => setTimeout(resolve, 0));

describe("hit list", () => {
  it("keeps hits sorted by page whatever order the pages arrive in, and replaces a page's hits", () => {
    let hits: SearchHit[] = [];
    hits = mergePageHits(hits, 8, [hit(8, 1), hit(8, 0)]);
    hits = mergePageHits(hits, 2, [hit(2, 0)]);
    hits = mergePageHits(hits, 9, [hit(9, 0)]);
    hits = mergePageHits(hits, 8, [hit(8, 0)]);
    expect(hits.map((h) => `${h.page}:${h.index}`)).toEqual(["2:0", "8:0", "9:0"]);
  });

  it("merges a batch of pages as page-by-page merges would, the last hits of a page given twice winning", () => {
    const start = [hit(1, 0), hit(3, 0), hit(3, 1), hit(7, 0)];
    const batch = [
      { page: 5, hits: [hit(5, 1), hit(5, 0)] },
      { page: 3, hits: [hit(3, 0)] },
      { page: 0, hits: [hit(0, 0)] },
      { page: 5, hits: [hit(5, 2)] },
      { page: 9, hits: [] },
    ];
    const oneByOne = batch.reduce((hits, b) => mergePageHits(hits, b.page, b.hits), start);
    expect(mergeHitBatch(start, batch)).toEqual(oneByOne);
    expect(oneByOne.map((h) => `${h.page}:${h.index}`)).toEqual(["0:0", "1:0", "3:0", "5:2", "7:0"]);
  });

  it.each([
    [-1, 3, 1, 0],
    [-1, 3, -1, 2],
    [2, 3, 1, 0],
    [0, 3, -1, 2],
    [1, 3, 1, 2],
    [-1, 0, 1, -1],
  ])("from %s of %s hits, a step of %s selects %s", (current, count, direction, expected) => {
    expect(stepIndex(current, count, direction)).toBe(expected);
  });
});

describe("running a search", () => {
  beforeEach(() => {
    started.length = 0;
    vi.mocked(client.pdfSearchCancel).mockClear();
    useSearchStore.setState({ byTab: {} });
    useDocumentStore.setState({ tabs: [{ key: "7", doc, view: { ...defaultTabView, page: 7 }, bookmarks: [], nav: null }], active: "7" });
  });

  it("selects the first hit at or after the reading page and scrolls to it; steps wrap around", async () => {
    run("7", 7, " word ", {}, 7);
    expect(started[0].args.slice(1, 4)).toEqual(["word", { matchCase: false, wholeWord: false }, 7]);
    await flush();
    started[0].onEvent({ type: "hits", page: 8, hits: [hit(8, 0, 300)] });
    started[0].onEvent({ type: "hits", page: 2, hits: [hit(2, 0)] });
    started[0].onEvent({ type: "done", totalHits: 2, truncated: false });
    await flush();
    const entry = searchOf("7");
    expect(entry.hits.map((h) => h.page)).toEqual([2, 8]);
    expect(entry.hits[entry.current].page).toBe(8);
    expect(entry.searching).toBe(false);
    expect(useDocumentStore.getState().tabs[0].nav).toMatchObject({ page: 8, offsetY: 300 });
    stepHit("7", 1);
    expect(searchOf("7").current).toBe(0);
    expect(useDocumentStore.getState().tabs[0].view.page).toBe(2);
  });

  it("applies the first hits at once and later pages together, in one store change per batch", async () => {
    vi.useFakeTimers();
    try {
      run("7", 7, "word", {}, 0);
      await vi.advanceTimersByTimeAsync(0);
      started[0].onEvent({ type: "hits", page: 0, hits: [hit(0, 0)] });
      await vi.advanceTimersByTimeAsync(0);
      expect(searchOf("7")).toMatchObject({ current: 0, jumped: true });
      let changes = 0;
      const stop = useSearchStore.subscribe(() => changes++);
      for (let page = 1; page < 1000; page++) {
        started[0].onEvent({ type: "hits", page, hits: Array.from({ length: 10 }, (_, i) => hit(page, i)) });
        started[0].onEvent({ type: "progress", done: page + 1, total: 1000 });
      }
      started[0].onEvent({ type: "done", totalHits: 9991, truncated: false });
      expect(searchOf("7").hits).toHaveLength(1);
      await vi.advanceTimersByTimeAsync(BATCH_MS);
      stop();
      expect(changes).toBe(1);
      const entry = searchOf("7");
      expect(entry).toMatchObject({ done: 1000, total: 1000, searching: false, current: 0 });
      expect(entry.hits).toHaveLength(9991);
      expect(entry.byPage.get(999)).toHaveLength(10);
    } finally {
      vi.useRealTimers();
    }
  });

  it("drops the events of a replaced search and cancels it; a blank query starts nothing", async () => {
    run("7", 7, "old", {}, 0);
    await flush();
    run("7", 7, "old", { matchCase: true }, 0);
    expect(client.pdfSearchCancel).toHaveBeenCalledWith(1);
    started[0].onEvent({ type: "hits", page: 1, hits: [hit(1, 0)] });
    expect(searchOf("7").hits).toEqual([]);
    run("7", 7, "   ", {}, 0);
    expect(started).toHaveLength(2);
    expect(searchOf("7")).toMatchObject({ query: "   ", searching: false, hits: [] });
  });

  it("searches again when the document's revision changes while a query is set", async () => {
    const stop = installSearchRefresh();
    run("7", 7, "word", {}, 0);
    await flush();
    started[0].onEvent({ type: "hits", page: 3, hits: [hit(3, 0)] });
    useDocumentStore.getState().applyState({ ...doc, revision: 2, pageCount: 9, pageSizes: doc.pageSizes.slice(1) });
    expect(started).toHaveLength(2);
    expect(searchOf("7")).toMatchObject({ query: "word", hits: [], searching: true, revision: 2 });
    // Late hits of the first search no longer land.
    started[0].onEvent({ type: "hits", page: 3, hits: [hit(3, 0)] });
    expect(searchOf("7").hits).toEqual([]);
    stop();
  });
});
