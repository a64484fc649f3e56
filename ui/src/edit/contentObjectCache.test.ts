// @vitest-environment jsdom
import { describe, expect, it, vi } from "vitest";
import type { ContentObject } from "../client/types";
import { ContentObjectCache } from "./contentObjectCache";

const text = (index: number): ContentObject => ({
  index,
  kind: "text",
  rect: { x: 0, y: 0, w: 10, h: 10 },
  text: "a",
  fontSize: 12,
  fontName: "Helvetica",
  color: "#000000",
});

describe("ContentObjectCache", () => {
  it("asks once per document, revision and page, and again for a new revision", async () => {
    const load = vi.fn(async (_doc: number, page: number) => [text(page)]);
    const cache = new ContentObjectCache(load);
    const first = cache.read(1, 5, 0);
    expect(cache.peek(1, 5, 0)).toBeUndefined(); // pending
    expect(cache.read(1, 5, 0)).toBe(first);
    expect(await first).toEqual([text(0)]);
    expect(cache.peek(1, 5, 0)).toEqual([text(0)]);
    await cache.read(1, 6, 0); // the document changed
    await cache.read(2, 5, 0); // another document
    expect(load.mock.calls).toEqual([[1, 0], [1, 0], [2, 0]]);
  });

  it("forgets every revision of a closed document and only that document", async () => {
    const cache = new ContentObjectCache(async () => [text(0)]);
    await Promise.all([cache.read(1, 1, 0), cache.read(1, 2, 3), cache.read(11, 1, 0)]);
    cache.forget(1);
    expect([cache.peek(1, 1, 0), cache.peek(1, 2, 3), cache.peek(11, 1, 0)]).toEqual([undefined, undefined, [text(0)]]);
  });

  it("keeps a failed answer as an empty list", async () => {
    const load = vi.fn(() => Promise.reject({ code: "PAGE_OUT_OF_RANGE", message: "PAGE_OUT_OF_RANGE" }));
    const cache = new ContentObjectCache(load);
    expect(await cache.read(1, 1, 9)).toEqual([]);
    expect(cache.peek(1, 1, 9)).toEqual([]);
    await cache.read(1, 1, 9);
    expect(load).toHaveBeenCalledTimes(1);
  });

  it("drops the oldest key, first in first out, beyond its limit", async () => {
    const load = vi.fn(async () => [] as ContentObject[]);
    const cache = new ContentObjectCache(load, 200);
    for (let page = 0; page < 201; page++) await cache.read(1, 1, page);
    expect(cache.peek(1, 1, 0)).toBeUndefined();
    expect(cache.peek(1, 1, 1)).toEqual([]);
    // Reading key 1 again does not refresh it: first in is first out.
    await cache.read(1, 1, 1);
    await cache.read(1, 1, 201);
    expect(cache.peek(1, 1, 1)).toBeUndefined();
    expect(cache.peek(1, 1, 2)).toEqual([]);
    await cache.read(1, 1, 0); // fetched again when needed
    expect(load).toHaveBeenCalledTimes(203);
  });
});
