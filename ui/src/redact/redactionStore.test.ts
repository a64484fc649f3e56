import { beforeEach, describe, expect, it } from "vitest";
import {
  addMarks,
  clearMarks,
  forgetTabs,
  marksOf,
  removeMarks,
  sameRects,
  selectMark,
  toggleMode,
  useRedactionStore,
} from "./redactionStore";

const r = (x: number, y: number, w = 10, h = 10) => ({ x, y, w, h });

beforeEach(() => useRedactionStore.setState({ byTab: {}, mode: null, selected: null }));

describe("sameRects", () => {
  it.each([
    [[r(10, 10)], [r(10.5, 9.5, 10.5, 9.5)], true],
    [[r(10, 10)], [r(10.6, 10)], false],
    [[r(10, 10)], [r(10, 10), r(30, 10)], false],
    [[], [], true],
  ])("%j and %j: %s", (a, b, same) => expect(sameRects(a, b)).toBe(same));
});

describe("addMarks", () => {
  it("keeps a tab's marks sorted by page, then by the top of the first rect", () => {
    addMarks("1", [
      { page: 2, rects: [r(0, 50)], source: "area" },
      { page: 0, rects: [r(0, 300)], source: "email" },
      { page: 0, rects: [r(0, 40)], source: "area" },
    ]);
    expect(marksOf("1").map((m) => [m.page, m.rects[0].y])).toEqual([[0, 40], [0, 300], [2, 50]]);
    expect(new Set(marksOf("1").map((m) => m.id)).size).toBe(3);
  });

  it("adds nothing for a mark without rects or one that repeats a mark of the same page", () => {
    expect(addMarks("1", [{ page: 0, rects: [r(5, 5)], text: "a@b.io", source: "email" }])).toBe(1);
    const again = addMarks("1", [
      { page: 0, rects: [r(5.4, 5.2)], source: "search" }, // within half a point
      { page: 0, rects: [] },
      { page: 1, rects: [r(5, 5)] }, // same rects on another page is a mark of its own
      { page: 1, rects: [r(5, 5)] }, // repeats the one just accepted
    ]);
    expect(again).toBe(1);
    expect(marksOf("1").map((m) => m.page)).toEqual([0, 1]);
    expect(marksOf("2")).toEqual([]);
  });
});

describe("removing marks", () => {
  it("removes only the given ids and drops a selection that went with them", () => {
    addMarks("1", [{ page: 0, rects: [r(0, 0)] }, { page: 0, rects: [r(0, 20)] }]);
    const [first, second] = marksOf("1");
    selectMark(first.id);
    removeMarks("1", [first.id]);
    expect(marksOf("1")).toEqual([second]);
    expect(useRedactionStore.getState().selected).toBeNull();
    clearMarks("1");
    expect(marksOf("1")).toEqual([]);
  });

  it("forgets a closed tab's marks and its selected mark, and keeps the other tabs'", () => {
    addMarks("1", [{ page: 0, rects: [r(0, 0)] }]);
    addMarks("2", [{ page: 0, rects: [r(0, 0)] }]);
    selectMark(marksOf("1")[0].id);
    forgetTabs(["1", "9"]);
    expect(useRedactionStore.getState().byTab).toEqual({ "2": marksOf("2") });
    expect(useRedactionStore.getState().selected).toBeNull();
  });

  it("turns a mode off when it is pressed again", () => {
    toggleMode("area");
    toggleMode("text");
    expect(useRedactionStore.getState().mode).toBe("text");
    toggleMode("text");
    expect(useRedactionStore.getState().mode).toBeNull();
  });
});
