import { describe, expect, it } from "vitest";
import { scrollToShow, wheelDistance } from "./tabStripScroll";

describe("scrollToShow", () => {
  // A view 300 pixels wide scrolled to 200 shows 200 to 500.
  it.each([
    ["a tab in view stays put", 250, 350, 200],
    ["a tab cut at the right edge ends at it", 450, 560, 260],
    ["a tab wholly right of the view ends at its edge", 1500, 1610, 1310],
    ["a tab cut at the left edge starts at it", 150, 260, 150],
    ["a tab wider than the view starts at its edge", 600, 1000, 600],
  ])("%s", (_name, start, end, scroll) => {
    expect(scrollToShow(200, 300, start, end)).toBe(scroll);
  });
});

describe("wheelDistance", () => {
  it.each([
    ["an upright wheel in pixels", 0, 53, 0, 53],
    ["a sideways turn larger than the upright one", -30, 10, 0, -30],
    ["three lines", 0, 3, 1, 120],
    ["one page", 0, 1, 2, 700],
  ])("%s", (_name, dx, dy, mode, distance) => {
    expect(wheelDistance(dx, dy, mode, 700)).toBe(distance);
  });
});
