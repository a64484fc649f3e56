import { afterEach, describe, expect, it, vi } from "vitest";
import { createTranslator, type TextTable } from "./translator";

const english: TextTable = {
  home: { pages_one: "{{count}} page", pages_other: "{{count}} pages", open: "Open PDF" },
  viewer: { pageLabel: "Page {{page}}" },
  compare: { kind: { added: "Added" }, pageTemplate: "Page {n}" },
  onlyEnglish: { text: "From English" },
};
const korean: TextTable = {
  home: { pages_one: "{{count}}페이지", pages_other: "{{count}}페이지", open: "PDF 열기" },
  viewer: { pageLabel: "{{page}}페이지" },
  compare: { kind: { added: "추가됨" }, pageTemplate: "{n}페이지" },
};

describe("translator", () => {
  afterEach(() => vi.restoreAllMocks());

  it("fills placeholders, leaves unknown ones and single-brace templates alone", () => {
    const { t } = createTranslator(english, english);
    const cases: [string, Record<string, string | number> | undefined, string][] = [
      ["viewer.pageLabel", { page: 3 }, "Page 3"],
      ["viewer.pageLabel", undefined, "Page {{page}}"],
      ["viewer.pageLabel", { other: 1 }, "Page {{page}}"],
      ["compare.pageTemplate", { n: 5 }, "Page {n}"],
    ];
    for (const [key, params, expected] of cases) expect(t(key, params), key).toBe(expected);
  });

  it("falls back to English, then to the key itself with a console warning", () => {
    const warn = vi.spyOn(console, "warn").mockImplementation(() => undefined);
    const { t } = createTranslator(korean, english);
    expect(t("home.open")).toBe("PDF 열기");
    expect(t("onlyEnglish.text")).toBe("From English");
    expect(warn).not.toHaveBeenCalled();
    // A group is not a text; neither is a key no table has.
    for (const key of ["compare.kind", "no.such.key", "home.open.deeper"]) {
      expect(t(key)).toBe(key);
      expect(warn).toHaveBeenLastCalledWith("[pdf] missing translation: " + key);
    }
  });

  it("uses the _one form for exactly 1 and _other for every other number", () => {
    const { tCount } = createTranslator(english, english);
    const cases: [number, string][] = [
      [1, "1 page"],
      [0, "0 pages"],
      [2, "2 pages"],
      [1.5, "1.5 pages"],
      [-1, "-1 pages"],
    ];
    for (const [n, expected] of cases) expect(tCount("home.pages", n)).toBe(expected);
    // A count among the given parameters takes precedence.
    expect(tCount("home.pages", 1, { count: "one" })).toBe("one page");
  });
});
