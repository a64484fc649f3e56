import { describe, expect, it } from "vitest";
import type { SearchHit } from "../client/types";
import { HIT_ROW_HEIGHT as HIT, PAGE_ROW_HEIGHT as HEAD, resultRows, rowsInView } from "./resultRows";

const hit = (page: number, index: number): SearchHit => ({ page, index, rects: [], before: "", matched: "x", after: "" });

describe("search result rows", () => {
  it("puts a heading before the first hit of each page and places every row below the previous one", () => {
    const { rows, hitTops, height } = resultRows([hit(0, 0), hit(0, 1), hit(4, 0)], 500);
    expect(rows.map((r) => (r.kind === "page" ? `page ${r.page}@${r.top}` : `hit ${r.at}@${r.top}`))).toEqual([
      "page 0@0", `hit 0@${HEAD}`, `hit 1@${HEAD + HIT}`, `page 4@${HEAD + 2 * HIT}`, `hit 2@${2 * HEAD + 2 * HIT}`,
    ]);
    expect(hitTops).toEqual([HEAD, HEAD + HIT, 2 * HEAD + 2 * HIT]);
    expect(height).toBe(2 * HEAD + 3 * HIT);
  });

  it("lists only the first hits up to the limit", () => {
    const hits = Array.from({ length: 10_000 }, (_, i) => hit(Math.floor(i / 10), i % 10));
    const { rows, hitTops } = resultRows(hits, 500);
    expect(hitTops).toHaveLength(500);
    expect(rows.filter((r) => r.kind === "page")).toHaveLength(50);
  });

  // 200 hits on 20 pages: each page is one heading and ten hits, 508 pixels.
  const many = resultRows(Array.from({ length: 200 }, (_, i) => hit(Math.floor(i / 10), i % 10)), 500).rows;
  it.each([
    ["the top of the list", 0, 300, 0, [0, 7]],
    ["a band in the middle", 5000, 300, 0, [108, 115]],
    ["the band widened by the overscan", 5000, 300, 100, [106, 118]],
    ["the end of the list", 10_000, 300, 0, [216, 220]],
    ["beyond the end", 20_000, 300, 0, [220, 220]],
  ])("draws the rows overlapping %s", (_name, top, height, overscan, expected) => {
    const [first, end] = rowsInView(many, top, height, overscan);
    expect([first, end]).toEqual(expected);
    // Every drawn row overlaps the band and none left out does.
    const overlaps = (i: number) => {
      const r = many[i];
      const h = r.kind === "page" ? HEAD : HIT;
      return r.top + h > top - overscan && r.top < top + height + overscan;
    };
    many.forEach((_, i) => expect(overlaps(i)).toBe(i >= first && i < end));
  });
});
