import { describe, expect, it } from "vitest";
import { mountedEntries, thumbnailEntries } from "../sidebar/thumbnailGeometry";
import { formatPageSize, parsePdfDate } from "./documentInfo";

describe("page size text", () => {
  it.each([
    [[612, 792], "215.9 × 279.4 mm (Letter)"],
    [[595, 842], "209.9 × 297 mm (A4)"],
    [[842, 595], "297 × 209.9 mm (A4)"],
    [[500, 500], "176.4 × 176.4 mm"],
    [[612, 1008], "215.9 × 355.6 mm (Legal)"],
  ] as [[number, number], string][])("%j points read %s", (size, text) => {
    expect(formatPageSize(size)).toBe(text);
  });
});

describe("PDF dates", () => {
  it.each([
    ["D:20240102153000+09'00'", "2024-01-02T06:30:00.000Z"],
    ["D:20240102153000-05'30", "2024-01-02T21:00:00.000Z"],
    ["D:2024", "2024-01-01T00:00:00.000Z"],
    ["  20240229Z ", "2024-02-29T00:00:00.000Z"],
  ])("%s is %s", (text, iso) => {
    expect(parsePdfDate(text)?.toISOString()).toBe(iso);
  });

  it.each(["", "D:24", "yesterday", "D:20230230", "D:20241301"])("%j is no date", (text) => {
    expect(parsePdfDate(text)).toBeNull();
  });
});

describe("thumbnail list", () => {
  it("stacks Letter entries of 150 + 26 pixels with 10 between, narrower under a quarter turn", () => {
    const { entries, height } = thumbnailEntries([[612, 792], [612, 792]], 0);
    expect(entries.map((e) => [e.y, e.imageHeight, e.height])).toEqual([[10, 150, 176], [196, 150, 176]]);
    expect(height).toBe(196 + 176 + 10);
    expect(thumbnailEntries([[612, 792]], 90).entries[0].imageHeight).toBe(90);
    expect(thumbnailEntries([], 0).height).toBe(0);
  });

  it("mounts only the entries within 300 pixels of the visible part of 200 pages", () => {
    const { entries } = thumbnailEntries(Array(200).fill([612, 792]), 0);
    const mounted = mountedEntries(entries, 186 * 100, 600);
    expect(mounted.length).toBeLessThan(10);
    expect(mounted[0].y + mounted[0].height).toBeGreaterThanOrEqual(18600 - 300);
  });
});
