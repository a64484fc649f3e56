import { describe, expect, it } from "vitest";
import { cardAt, cardsNear, edgeScrollStep, layoutCards } from "./cardGrid";
import {
  blankPageSize,
  cardScale,
  dropIndex,
  dropOrder,
  extractName,
  mmToPoints,
  movedFarEnough,
  newPositions,
  paperSize,
  pickPages,
  stepIndex,
} from "./organizeMaths";

describe("dropOrder", () => {
  it.each([
    // [pages, moved, target index, expected order (null: unchanged, nothing is sent)]
    ["pages 2 and 3 before page 0", 5, [2, 3], 0, [2, 3, 0, 1, 4]],
    ["a page to the end", 5, [0], 5, [1, 2, 3, 4, 0]],
    ["moved pages keep ascending order whatever the pick order", 5, [3, 1], 0, [1, 3, 0, 2, 4]],
    ["a group dropped on one of its own pages stands where that page stood", 6, [1, 4], 4, [0, 2, 3, 1, 4, 5]],
    ["before the first page that follows the group", 5, [2, 3], 4, null],
    ["after the page just before the group", 5, [2, 3], 2, null],
    ["a single page onto itself", 5, [2], 3, null],
  ])("%s", (_, count, moved, at, expected) => {
    expect(dropOrder(count as number, moved as number[], at as number)).toEqual(expected);
  });

  it("selects the moved pages in their new places", () => {
    const order = dropOrder(5, [2, 3], dropIndex({ page: 0, side: "before" }))!;
    expect(newPositions(order, [2, 3])).toEqual([0, 1]);
    expect(dropIndex({ page: 4, side: "after" })).toBe(5);
  });

  it("steps the selection one place with the keyboard, not past the ends", () => {
    expect(dropOrder(5, [2, 3], stepIndex([2, 3], -1, 5)!)).toEqual([0, 2, 3, 1, 4]);
    expect(dropOrder(5, [2, 3], stepIndex([2, 3], 1, 5)!)).toEqual([0, 1, 4, 2, 3]);
    expect(stepIndex([0, 1], -1, 5)).toBeNull();
    expect(stepIndex([4], 1, 5)).toBeNull();
  });
});

describe("drag threshold", () => {
  it("is a click up to 5 pixels and a drag from 6", () => {
    expect(movedFarEnough(5, 0)).toBe(false);
    expect(movedFarEnough(3, 4)).toBe(false);
    expect(movedFarEnough(6, 0)).toBe(true);
    expect(movedFarEnough(0, -6)).toBe(true);
  });
});

describe("pickPages", () => {
  const none = { shift: false, toggle: false };
  const shift = { shift: true, toggle: false };
  const ctrl = { shift: false, toggle: true };
  const both = { shift: true, toggle: true };

  it.each([
    ["plain click selects the card alone", { selection: [1, 4], anchor: 1 }, 3, none, [3], 3],
    ["ctrl adds a card, sorted, and moves the anchor", { selection: [4], anchor: 4 }, 1, ctrl, [1, 4], 1],
    ["ctrl removes a selected card", { selection: [1, 4], anchor: 1 }, 4, ctrl, [1], 4],
    ["shift replaces with the span from the anchor, backwards too", { selection: [7], anchor: 5 }, 2, shift, [2, 3, 4, 5], 5],
    ["shift with ctrl adds the span", { selection: [0, 9], anchor: 5 }, 7, both, [0, 5, 6, 7, 9], 5],
    ["shift without an anchor acts as a plain click", { selection: [], anchor: null }, 3, shift, [3], 3],
  ])("%s", (_, current, page, modifiers, selection, anchor) => {
    expect(pickPages(current, page as number, modifiers)).toEqual({ selection, anchor });
  });
});

describe("paper sizes", () => {
  it("gives points, landscape swapped", () => {
    expect(paperSize("a4", "portrait")).toEqual([595, 842]);
    expect(paperSize("legal", "landscape")).toEqual([1008, 612]);
  });

  it("gives a blank page the first target's size as it is, or the last page's, or A4", () => {
    const sizes: [number, number][] = [[612, 792], [842, 595]];
    expect(blankPageSize("same", "landscape", sizes, 0)).toEqual([612, 792]);
    expect(blankPageSize("same", "portrait", sizes, 9)).toEqual([842, 595]);
    expect(blankPageSize("same", "portrait", [], 0)).toEqual([595, 842]);
    expect(blankPageSize("a5", "landscape", sizes, 0)).toEqual([595, 420]);
  });

  it("converts crop margins of 10 mm to 28.3464 points", () => {
    expect(mmToPoints(10)).toBeCloseTo(28.3464567, 6);
  });
});

describe("names and scales", () => {
  it("proposes the extract file from the name without .pdf in any case", () => {
    expect(extractName("Report.PDF")).toBe("Report-extract.pdf");
    expect(extractName("notes")).toBe("notes-extract.pdf");
  });

  it("renders cards 150 pixels wide in device pixels, never below 0.02", () => {
    expect(cardScale(612, 2)).toBe(0.49);
    expect(cardScale(14400, 1)).toBe(0.02);
  });
});

describe("card grid", () => {
  const letter: [number, number] = [612, 792];
  // 4 columns in 24 + 4 × 150 + 3 × 28 + 24 = 732 pixels.
  const layout = layoutCards(Array.from({ length: 1000 }, () => letter), 732);

  it("fits columns to the width and gives each row its tallest card", () => {
    expect(layout.columns).toBe(4);
    expect(layoutCards([letter], 731 - 178).columns).toBe(2);
    const wide = layoutCards([letter, [792, 612]], 1000);
    expect(wide.cards.map((c) => c.imageHeight)).toEqual([194, 116]);
    expect(wide.rows[0].height).toBe(194 + 24);
  });

  it("keeps cards far outside the view unmounted", () => {
    const near = cardsNear(layout, 0, 600);
    const rowStep = 194 + 24 + 20;
    expect(near.length).toBe(4 * Math.ceil(1000 / rowStep));
    expect(Math.max(...near.map((c) => c.y))).toBeLessThan(1000);
    const deep = cardsNear(layout, 100 * rowStep, 600);
    expect(Math.min(...deep.map((c) => c.y))).toBeGreaterThan(100 * rowStep - 400 - rowStep);
  });

  it("finds the card and its half under a point, and no card in the gaps", () => {
    expect(cardAt(layout, 10, 10)).toEqual({ page: 0, side: "before" });
    expect(cardAt(layout, 178 + 140, 238 + 5)).toEqual({ page: 5, side: "after" });
    expect(cardAt(layout, 160, 10)).toBeNull();
    expect(cardAt(layout, 10, 220)).toBeNull();
    expect(cardAt(layout, 10, -5)).toBeNull();
  });

  it("scrolls a drag near the pane's edges, faster the deeper, never from outside", () => {
    // A pane from 100 to 700.
    expect(edgeScrollStep(400, 100, 700)).toBe(0);
    expect(edgeScrollStep(100, 100, 700)).toBe(-24);
    expect(edgeScrollStep(140, 100, 700)).toBe(-4);
    expect(edgeScrollStep(699, 100, 700)).toBe(24);
    expect(edgeScrollStep(99, 100, 700)).toBe(0);
    expect(edgeScrollStep(700, 100, 700)).toBe(0);
  });
});
