import { describe, expect, it } from "vitest";
import { checkPageRanges, parsePageRanges, resolvePageScope } from "./pageScope";

describe("parsePageRanges with 10 pages", () => {
  it.each([
    ["1-3, 5", [0, 1, 2, 4]],
    ["5-3", [4, 3, 2]],
    ["-3", [0, 1, 2]],
    ["8-", [7, 8, 9]],
    ["2, 2, 1-2", [1, 0]],
    ["1;3 5", [0, 2, 4]],
    ["1 - 3", [0, 1, 2]],
    ["2–5", [1, 2, 3, 4]],
    ["9 – 10, 1 ~2", [8, 9, 0, 1]],
    ["  4 ,, 6  ", [3, 5]],
  ])("%j gives %j", (text, pages) => {
    expect(parsePageRanges(text, 10)).toEqual(pages);
  });

  it.each([
    ["0", "outside"],
    ["11", "outside"],
    ["1-11", "outside"],
    ["3, 12 - 14", "outside"],
    ["a", "syntax"],
    ["1-3x", "syntax"],
    ["-", "syntax"],
    ["1--3", "syntax"],
    ["", "syntax"],
    [" , ", "syntax"],
  ])("%j is refused as %s", (text, error) => {
    expect(checkPageRanges(text, 10)).toEqual({ error });
    expect(parsePageRanges(text, 10)).toBeNull();
  });

  it("refuses every text for a document without pages", () => {
    expect(parsePageRanges("1", 0)).toBeNull();
  });
});

describe("resolvePageScope", () => {
  it.each([
    ["all", 3, "", 10, null],
    ["current", 3, "", 2, [1]],
    ["current", 0, "", 10, [0]],
    ["custom", 0, "2-3", 10, [1, 2]],
    ["custom", 0, "", 10, "invalid"],
    ["custom", 0, "4-6", 5, "invalid"],
  ] as const)("%s with page %d, %j, %d pages gives %j", (scope, page, text, count, expected) => {
    expect(resolvePageScope(scope, page, text, count)).toEqual(expected);
  });
});
