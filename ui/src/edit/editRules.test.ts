import { describe, expect, it } from "vitest";
import type { Rect } from "../client/types";
import { resizeFromCorner, type Corner } from "../tools/pageGeometry";
import { bandCounts, keepMovedOnPage, keepResizedOnPage, linkChoice, transformTarget } from "./editRules";

const page: [number, number] = [200, 100];
const insidePage = (r: Rect) => r.x >= 0 && r.y >= 0 && r.x + r.w <= page[0] + 1e-9 && r.y + r.h <= page[1] + 1e-9;

describe("gestures that send nothing", () => {
  it.each([
    [{ x: 5, y: 5, w: 3.9, h: 50 }, false],
    [{ x: 5, y: 5, w: 50, h: 3.9 }, false],
    [{ x: 5, y: 5, w: 4, h: 4 }, true],
  ])("band %o counts: %s", (rect, counts) => {
    expect(bandCounts(rect)).toBe(counts);
  });

  const from = { x: 10, y: 10, w: 20, h: 10 };
  it.each([
    [from, null], // a click
    [{ ...from, x: 10.2, y: 10.1 }, null], // 0.3 points of travel
    [{ ...from, w: 20.5 }, { ...from, w: 20.5 }],
    [{ ...from, x: 12, y: 8 }, { ...from, x: 12, y: 8 }],
  ])("move or resize to %o sends %o", (to, sent) => {
    expect(transformTarget(from, to)).toEqual(sent);
  });
});

describe("objects stay on the page", () => {
  it.each([
    [{ x: -15, y: 20, w: 30, h: 10 }, { x: 0, y: 20, w: 30, h: 10 }],
    [{ x: 190, y: 95, w: 30, h: 10 }, { x: 170, y: 90, w: 30, h: 10 }],
    [{ x: 50, y: 40, w: 30, h: 10 }, { x: 50, y: 40, w: 30, h: 10 }],
  ])("a move to %o lands at %o", (to, landed) => {
    expect(keepMovedOnPage(to, page)).toEqual(landed);
  });

  const from = { x: 150, y: 60, w: 20, h: 10 };
  it.each<[string, Corner, { x: number; y: number }, boolean, Rect]>([
    // The bottom-right corner dragged past the page's corner: the top left stays, the sides stop at the edges.
    ["free past the bottom right", 2, { x: 260, y: 130 }, false, { x: 150, y: 60, w: 50, h: 40 }],
    // With the ratio kept, both sides shrink by the same factor until the rect fits.
    ["kept ratio past the right edge", 2, { x: 260, y: 70 }, true, { x: 150, y: 60, w: 50, h: 25 }],
    // The top-left corner dragged above and left of the page: the bottom right stays.
    ["free past the top left", 0, { x: -40, y: -30 }, false, { x: 0, y: 0, w: 170, h: 70 }],
    ["within the page", 2, { x: 180, y: 80 }, false, { x: 150, y: 60, w: 30, h: 20 }],
  ])("%s", (_name, corner, pointer, keepRatio, expected) => {
    const to = resizeFromCorner(from, corner, pointer, keepRatio);
    const kept = keepResizedOnPage(from, corner, to, page, keepRatio);
    expect(kept).toEqual(expected);
    expect(insidePage(kept)).toBe(true);
    if (keepRatio) expect(kept.w / kept.h).toBeCloseTo(from.w / from.h);
  });

  it("moves a resize whose fixed corner is off the page onto the page", () => {
    const off = { x: 190, y: 10, w: 30, h: 10 }; // reaches past the right edge already
    const to = resizeFromCorner(off, 0, { x: 180, y: 5 }, false);
    expect(insidePage(keepResizedOnPage(off, 0, to, page, false))).toBe(true);
  });
});

describe("link target", () => {
  it.each([
    ["  https://example.org ", "3", { uri: "https://example.org", targetPage: null }], // an address wins
    ["", "1", { uri: null, targetPage: 0 }],
    ["", "12", { uri: null, targetPage: 11 }],
    ["", "0", null],
    ["", "13", null],
    ["", "", null],
    ["   ", "2.5", null],
  ])("address %j and page %j give %o", (address, pageText, expected) => {
    expect(linkChoice(address, pageText, 12)).toEqual(expected);
  });
});
