import { describe, expect, it } from "vitest";
import { fitZoom, GAP, layoutPages, PADDING, rowsOf, type PageSize } from "./layout";
import { planPageRender } from "./renderPlan";
import { unrotateRect } from "./rotation";
import { CSS_PER_POINT, stepZoom } from "./zoom";

const LETTER: PageSize = [612, 792];

describe("zoom steps", () => {
  it.each([
    [1, 1, 1.1],
    [1, -1, 0.9],
    [0.7, 1, 0.75],
    [0.7, -1, 0.67],
    [64, 1, 64],
    [0.1, -1, 0.1],
    [100, -1, 64],
    [0.05, 1, 0.1],
  ])("stepZoom(%s, %s) = %s", (zoom, direction, expected) => {
    expect(stepZoom(zoom, direction)).toBe(expected);
  });
});

describe("page layout", () => {
  it.each([
    ["two", true, 4, [[0], [1, 2], [3]]],
    ["two", false, 4, [[0, 1], [2, 3]]],
    ["two", false, 3, [[0, 1], [2]]],
    ["two", true, 0, []],
    ["continuous", true, 2, [[0], [1]]],
  ] as const)("%s pages with cover %s and %s pages: rows %j", (mode, cover, count, rows) => {
    expect(rowsOf(count, mode, cover)).toEqual(rows);
  });

  it("centres rows, stacks them with gaps and pads the content", () => {
    const sizes: PageSize[] = [LETTER, [792, 612]];
    const layout = layoutPages(sizes, {
      mode: "continuous", cover: false, rotation: 0, zoom: 1, gap: GAP, padding: PADDING, viewportWidth: 500, current: 0,
    });
    const s = CSS_PER_POINT;
    expect(layout.width).toBeCloseTo(792 * s + 2 * PADDING);
    expect(layout.boxes[0]).toMatchObject({ page: 0, y: PADDING });
    expect(layout.boxes[0].x).toBeCloseTo((layout.width - 612 * s) / 2);
    expect(layout.boxes[1].y).toBeCloseTo(PADDING + 792 * s + GAP);
    expect(layout.height).toBeCloseTo(PADDING + 792 * s + GAP + 612 * s + PADDING);
  });

  it("swaps page sides under a quarter turn and shows one page in single mode", () => {
    const layout = layoutPages([LETTER, LETTER, LETTER], {
      mode: "single", cover: false, rotation: 90, zoom: 1, gap: GAP, padding: PADDING, viewportWidth: 0, current: 7,
    });
    expect(layout.boxes).toHaveLength(1);
    expect(layout.boxes[0].page).toBe(2);
    expect(layout.boxes[0].w).toBeCloseTo(792 * CSS_PER_POINT);
    expect(layout.boxes[0].h).toBeCloseTo(612 * CSS_PER_POINT);
  });

  it("fits the widest row to the width and the current row to the page", () => {
    const options = {
      mode: "continuous" as const, cover: false, rotation: 0, current: 0, viewportWidth: 1000, viewportHeight: 700,
      padding: PADDING, gap: GAP,
    };
    const sizes: PageSize[] = [LETTER, [792, 612]];
    expect(fitZoom(sizes, options, "width")).toBeCloseTo((1000 - 40 - 1) / (792 * CSS_PER_POINT));
    expect(fitZoom(sizes, options, "page")).toBeCloseTo((700 - 40) / (792 * CSS_PER_POINT));
    // Beyond the last row the last one is measured; no pages gives 1.
    expect(fitZoom(sizes, { ...options, current: 9 }, "page")).toBeCloseTo((700 - 40) / (612 * CSS_PER_POINT));
    expect(fitZoom([], options, "width")).toBe(1);
    // Two-page rows subtract their gap from the width.
    expect(fitZoom([LETTER, LETTER], { ...options, mode: "two" }, "width")).toBeCloseTo(
      (1000 - 41 - GAP) / (2 * 612 * CSS_PER_POINT),
    );
  });
});

describe("render plan", () => {
  it("draws a Letter page at 100 % on a 2× screen as one image", () => {
    const plan = planPageRender(LETTER, 1 * CSS_PER_POINT * 2, { x: 0, y: 0, w: 1632, h: 2112 });
    expect(plan).toEqual({ baseScale: 2.667, tiles: [], tileScale: 2.667 });
  });

  it("at 400 % gives a coarse base image and only the visible tiles", () => {
    const d = 4 * CSS_PER_POINT * 2;
    // 6528 × 8448 device pixels; the visible part crosses two columns and two rows.
    const plan = planPageRender(LETTER, d, { x: 1000, y: 2000, w: 100, h: 100 });
    expect(plan.baseScale).toBe(2.031);
    expect(plan.tileScale).toBe(10.667);
    expect(plan.tiles).toEqual([
      { x: 0, y: 1024, w: 1024, h: 1024 },
      { x: 1024, y: 1024, w: 1024, h: 1024 },
      { x: 0, y: 2048, w: 1024, h: 1024 },
      { x: 1024, y: 2048, w: 1024, h: 1024 },
    ]);
  });

  it("cuts edge tiles to the page and asks for none off screen", () => {
    const d = 4 * CSS_PER_POINT * 2;
    const edge = planPageRender(LETTER, d, { x: 6400, y: 8400, w: 500, h: 500 });
    expect(edge.tiles).toEqual([{ x: 6144, y: 8192, w: 6528 - 6144, h: 8448 - 8192 }]);
    expect(planPageRender(LETTER, d, null).tiles).toEqual([]);
    expect(planPageRender(LETTER, d, { x: 7000, y: 0, w: 10, h: 10 }).tiles).toEqual([]);
  });
});

describe("view rotation", () => {
  it.each([0, 90, 180, 270])("maps a band of the displayed box back inside the unrotated box at %s°", (rotation) => {
    const [W, H] = [300, 400];
    const dw = rotation % 180 ? H : W;
    // The top strip of the displayed box.
    const r = unrotateRect({ x: 0, y: 0, w: dw, h: 50 }, rotation, W, H);
    expect(r.x).toBeGreaterThanOrEqual(0);
    expect(r.y).toBeGreaterThanOrEqual(0);
    expect(r.x + r.w).toBeLessThanOrEqual(W);
    expect(r.y + r.h).toBeLessThanOrEqual(H);
    expect(r.w * r.h).toBe(dw * 50);
  });

  it("puts the top strip of a page turned by 90° at its left edge", () => {
    expect(unrotateRect({ x: 0, y: 0, w: 400, h: 50 }, 90, 300, 400)).toEqual({ x: 0, y: 0, w: 50, h: 400 });
    expect(unrotateRect({ x: 0, y: 0, w: 400, h: 50 }, 270, 300, 400)).toEqual({ x: 250, y: 0, w: 50, h: 400 });
  });
});
