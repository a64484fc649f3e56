import { describe, expect, it } from "vitest";
import {
  alignedScrollTop,
  changeScrollTop,
  createColumnSync,
  layoutColumn,
  pageAtTop,
  pagesNear,
  pairedPage,
  type PagePair,
} from "./compareLayout";

const LETTER: [number, number] = [612, 792];

describe("column layout", () => {
  it("scales the widest page to the width less the margins, centres narrower pages and stacks them with gaps", () => {
    const layout = layoutColumn([LETTER, [306, 396]], 644);
    expect(layout.k).toBe(1);
    expect(layout.tops).toEqual([16, 16 + 792 + 12]);
    expect(layout.lefts).toEqual([16, (644 - 306) / 2]);
    expect(layout.total).toBe(16 + 792 + 12 + 396 + 12 + 16);
  });

  it("never scales below 0.1, and an empty document is only its margins", () => {
    expect(layoutColumn([LETTER], 20).k).toBe(0.1);
    expect(layoutColumn([], 400)).toMatchObject({ tops: [], total: 32 });
  });

  it("finds the page at a scroll position and the pages near the visible range", () => {
    const layout = layoutColumn(Array(10).fill(LETTER), 644); // page n at 16 + 804 n
    expect([0, 15, 16, 819, 820, 1e6].map((top) => pageAtTop(layout, top))).toEqual([0, 0, 0, 0, 1, 9]);
    expect([...pagesNear(layout, 804 * 5, 600, 800)]).toEqual([3, 4, 5, 6]);
  });
});

describe("pairedPage", () => {
  const PAIRS: PagePair[] = [[0, 0], [1, null], [2, 1]];
  it.each([
    ["A page with its own counterpart", PAIRS, 2, true, 1],
    ["A page without counterpart takes the last paired page before it", PAIRS, 1, true, 0],
    ["from B", PAIRS, 1, false, 2],
    ["an added page first in B has nothing before it", [[null, 0], [0, 1]] as PagePair[], 0, false, 0],
    ["a page beyond every pair keeps the last one", PAIRS, 7, true, 1],
  ])("%s", (_, pairs, page, fromA, expected) => {
    expect(pairedPage(pairs, page, fromA)).toBe(expected);
  });
});

describe("aligned scrolling", () => {
  const a = layoutColumn([LETTER, LETTER, LETTER], 644);
  const b = layoutColumn([LETTER, LETTER], 644);
  const pairs: PagePair[] = [[0, 0], [1, null], [2, 1]];

  it("shows the counterpart page at the same fraction, across a page only one side has", () => {
    const halfOfA2 = a.tops[2] + 402;
    expect(alignedScrollTop(a, b, pairs, "a", halfOfA2)).toBeCloseTo(b.tops[1] + 402);
    expect(alignedScrollTop(b, a, pairs, "b", b.tops[1] + 402)).toBeCloseTo(halfOfA2);
    // Inside the deleted page B holds its last paired page at the same fraction.
    expect(alignedScrollTop(a, b, pairs, "a", a.tops[1] + 201)).toBeCloseTo(b.tops[0] + 201);
  });

  it("puts a change a third of the way down the column, never above the top", () => {
    const layout = layoutColumn([LETTER, LETTER], 338); // k = 0.5
    expect(changeScrollTop(layout, 1, { x: 0, y: 300, w: 10, h: 10 }, 600)).toBe(layout.tops[1] + 150 - 200);
    expect(changeScrollTop(layout, 1, undefined, 600)).toBe(layout.tops[1] - 200);
    expect(changeScrollTop(layout, 0, { x: 0, y: 10, w: 1, h: 1 }, 600)).toBe(0);
  });
});

describe("column synchronisation", () => {
  const MAX = 10_000;
  it("moves the other column once and ignores the scroll that move causes", () => {
    const sync = createColumnSync();
    expect(sync.scrolled("a", 500, 0, MAX, () => 480)).toBe(480);
    expect(sync.scrolled("b", 480, 500, MAX, () => 500)).toBeNull(); // B's own echo
    expect(sync.scrolled("b", 900, 500, MAX, () => 950)).toBe(950); // then the person scrolls B
  });

  it("leaves the other column where it is when it is already aligned or cannot scroll further", () => {
    const sync = createColumnSync();
    expect(sync.scrolled("a", 500, 480.5, MAX, () => 480)).toBeNull();
    expect(sync.scrolled("a", 800, 300, 300, () => 900)).toBeNull();
  });

  it("keeps both columns on a change the person went to; the next scroll aligns them again", () => {
    const sync = createColumnSync();
    sync.expect("a", 1200);
    sync.expect("b", 2000);
    expect(sync.scrolled("a", 1200, 2000, MAX, () => 1180)).toBeNull();
    expect(sync.scrolled("b", 2000, 1200, MAX, () => 1220)).toBeNull();
    expect(sync.scrolled("a", 1300, 2000, MAX, () => 1280)).toBe(1280);
  });

  it("a scroll elsewhere than the change's position still drives the other column", () => {
    const sync = createColumnSync();
    sync.expect("a", 1200);
    expect(sync.scrolled("a", 400, 2000, MAX, () => 380)).toBe(380);
  });
});
