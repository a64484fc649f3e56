// @vitest-environment jsdom
import { describe, expect, it } from "vitest";
import { bandRect, clampToPage, mergeRanges, pointerToPage, rectTravel, resizeFromCorner, snapAngle } from ".";
import { parseNumberInput } from "../controls/NumberField";

/** A page element displayed at (100, 50) with the displayed (rotated) size of a 200 × 100 CSS-pixel page. */
function pageAt(rotation: number): Element {
  const element = document.createElement("div");
  const turned = rotation === 90 || rotation === 270;
  const [w, h] = turned ? [100, 200] : [200, 100];
  element.getBoundingClientRect = () => ({ left: 100, top: 50, width: w, height: h, right: 100 + w, bottom: 50 + h, x: 100, y: 50, toJSON: () => ({}) });
  return element;
}

describe("pointerToPage", () => {
  // A 100 × 50 pt page at CSS scale 2 is 200 × 100 pixels unrotated.
  it.each([
    [0, { clientX: 100, clientY: 50 }, { x: 0, y: 0 }],
    [0, { clientX: 300, clientY: 150 }, { x: 100, y: 50 }],
    [90, { clientX: 200, clientY: 50 }, { x: 0, y: 0 }], // the displayed top-right corner
    [90, { clientX: 100, clientY: 250 }, { x: 100, y: 50 }],
    [180, { clientX: 300, clientY: 150 }, { x: 0, y: 0 }],
    [270, { clientX: 100, clientY: 250 }, { x: 0, y: 0 }],
    [270, { clientX: 200, clientY: 50 }, { x: 100, y: 50 }],
  ])("rotation %i maps %o to %o", (rotation, pointer, expected) => {
    expect(pointerToPage(pointer, pageAt(rotation), rotation, [100, 50], 2)).toEqual(expected);
  });
});

describe("resizeFromCorner", () => {
  const from = { x: 10, y: 10, w: 20, h: 10 };
  it.each([
    [2, { x: 40, y: 30 }, false, { x: 10, y: 10, w: 30, h: 20 }],
    [0, { x: 0, y: 5 }, false, { x: 0, y: 5, w: 30, h: 15 }],
    // dragged back over the fixed corner: no flip, at least 4 points a side
    [2, { x: 12, y: 11 }, false, { x: 10, y: 10, w: 4, h: 4 }],
    // the fixed corner of corner 1 is the bottom left (10, 20); the ratio 2:1 is kept
    [1, { x: 50, y: 18 }, true, { x: 10, y: 0, w: 40, h: 20 }],
  ] as const)("corner %i to %o", (corner, pointer, keepRatio, expected) => {
    const r = resizeFromCorner(from, corner, pointer, keepRatio);
    for (const side of ["x", "y", "w", "h"] as const) expect(r[side]).toBeCloseTo(expected[side]);
  });
});

describe("page rectangles", () => {
  it("normalises bands and measures travel", () => {
    expect(bandRect({ x: 5, y: 9 }, { x: 1, y: 2 })).toEqual({ x: 1, y: 2, w: 4, h: 7 });
    expect(rectTravel({ x: 0, y: 0, w: 1, h: 1 }, { x: 0.1, y: -0.2, w: 1.1, h: 1 })).toBeCloseTo(0.4);
  });
  it("clamps onto the page, never below the origin", () => {
    expect(clampToPage({ x: 590, y: -5, w: 30, h: 10 }, [600, 800])).toEqual({ x: 570, y: 0, w: 30, h: 10 });
    expect(clampToPage({ x: 10, y: 10, w: 700, h: 10 }, [600, 800])).toEqual({ x: 0, y: 10, w: 700, h: 10 });
  });
  it("snaps a line at 50 degrees to 45 keeping its length", () => {
    const angle = (50 * Math.PI) / 180;
    const end = snapAngle({ x: 0, y: 0 }, { x: 100 * Math.cos(angle), y: 100 * Math.sin(angle) }, true);
    expect(end.x).toBeCloseTo(100 / Math.SQRT2);
    expect(end.y).toBeCloseTo(100 / Math.SQRT2);
  });
  it("merges touching character ranges and drops empty ones", () => {
    expect(mergeRanges([{ start: 8, end: 9 }, { start: 0, end: 3 }, { start: 3, end: 5 }, { start: 6, end: 6 }])).toEqual([
      { start: 0, end: 5 },
      { start: 8, end: 9 },
    ]);
  });
});

describe("parseNumberInput", () => {
  it.each([
    ["12.5", 12.5],
    [" 7 ", 7],
    ["1000", 400],
    ["1", 2],
    ["abc", null],
    ["", null],
    ["1e3", null],
  ])("%j gives %j", (text, expected) => expect(parseNumberInput(text, 2, 400)).toBe(expected));
});
