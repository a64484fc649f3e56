import { describe, expect, it } from "vitest";
import type { TextDraft } from "./editStore";
import { draftBox, draftColumns, draftCommit } from "./textDraft";

const style = { font: "serif" as const, size: 18, color: "#d70015" };
const fresh: TextDraft = { tabKey: "1", page: 2, x: 30, y: 40, text: "" };
const existing: TextDraft = { tabKey: "1", page: 2, x: 30, y: 40, text: "Total", index: 7, width: 50, fontSize: 10 };

describe("text box size", () => {
  it.each([
    ["", 8], // at least 8 columns
    ["abcdef", 8],
    ["abcdefghij", 12], // 2 + 1 per character
    ["ab\nabcdefghijkl", 14], // the widest line
    ["日本語の文章", 14], // wide characters count twice
    ["\u2e7f\u2e7f\u2e7f\u2e7f\u2e7f\u2e7f\u2e7f", 9], // just below U+2E80: one column each
    ["\u2e80\u2e80\u2e80\u2e80", 10], // from U+2E80: two each
    ["😀😀😀😀", 10], // one code point each, not two UTF-16 units
  ])("%j takes %i columns", (text, columns) => {
    expect(draftColumns(text)).toBe(columns);
  });

  it("places the box at the point, at least as wide as the edited object, one line height per line", () => {
    const box = draftBox(existing, "Total\nSum", 10, 2);
    expect(box).toEqual({ left: 60, top: 80, columns: 8, minWidth: 116, height: 2 * 20 * 1.25 + 8, fontSize: 20 });
    expect(draftBox(fresh, "", 14, 1).minWidth).toBe(80);
  });
});

describe("text box commit", () => {
  it.each<[string, TextDraft, string, ReturnType<typeof draftCommit>]>([
    ["blank new text", fresh, "  \n\t", { kind: "nothing" }],
    ["blank edit", existing, "   ", { kind: "nothing" }],
    ["unchanged object text", existing, "Total", { kind: "nothing" }],
    ["changed object text", existing, "Total due", { kind: "edit", index: 7, text: "Total due" }],
    [
      "new text in the style of new text",
      fresh,
      "Hello\nworld",
      { kind: "add", spec: { x: 30, y: 40, text: "Hello\nworld", font: "serif", size: 18, color: "#d70015" } },
    ],
  ])("%s", (_name, draft, text, expected) => {
    expect(draftCommit(draft, text, style)).toEqual(expected);
  });
});
