import { describe, expect, it } from "vitest";
import { resolvePageScope } from "../tools/pageScope";
import {
  canAddStamp,
  defaultStampSettings,
  formatSample,
  stampRequest,
  todayText,
  type StampSettings,
  withKind,
} from "./stampForm";

const PAGE_OF = "Page {n} of {total}";
const TODAY = "2026-03-07";
const settings = (part: Partial<StampSettings>): StampSettings => ({ ...defaultStampSettings, ...part });
const headers = (...texts: string[]) => [...texts, "", "", "", "", "", ""].slice(0, 6);

describe("todayText", () => {
  it.each([
    [new Date(2026, 2, 7, 23, 59), "2026-03-07"],
    [new Date(2025, 11, 31, 0, 0), "2025-12-31"],
    [new Date(987, 0, 1, 12, 0), "0987-01-01"],
  ])("writes %s as %s in local time", (date, text) => {
    expect(todayText(date)).toBe(text);
  });
});

describe("canAddStamp", () => {
  it.each<[string, Partial<StampSettings>, boolean]>([
    ["headers with six blank slots", { kind: "header" }, false],
    ["headers with only spaces", { kind: "header", headers: headers("  ", "\t") }, false],
    ["headers with one slot", { kind: "header", headers: headers("", "", "Draft") }, true],
    ["a blank text watermark", { kind: "watermark", markText: "   " }, false],
    ["a text watermark", { kind: "watermark", markText: "DRAFT" }, true],
    ["an image watermark without an image", { kind: "watermark", markType: "image", markText: "DRAFT" }, false],
    ["an image watermark", { kind: "watermark", markType: "image", markImage: "/tmp/logo.png" }, true],
    ["page numbers", { kind: "pageNumber" }, true],
    ["Bates numbers", { kind: "bates" }, true],
    ["a background", { kind: "background" }, true],
  ])("%s: %s", (_, part, expected) => {
    expect(canAddStamp(settings(part), null)).toBe(expected);
  });

  it("refuses any kind while the page scope cannot be read", () => {
    expect(canAddStamp(settings({ kind: "background" }), "invalid")).toBe(false);
  });
});

describe("stampRequest", () => {
  it("sends header slots in slot order with the date filled in and blank slots left out", () => {
    const request = stampRequest(
      settings({ kind: "header", headers: ["Report {date}", " ", "", "", "{date}/{date}", "Page {n}"] }),
      null,
      PAGE_OF,
      TODAY,
    );
    expect(request.command === "text" && request.options.items).toEqual([
      { slot: "topLeft", text: "Report 2026-03-07" },
      { slot: "bottomCenter", text: "2026-03-07/2026-03-07" },
      { slot: "bottomRight", text: "Page {n}" },
    ]);
  });

  it.each([
    ["n", "{n}"],
    ["nOfTotal", "{n} / {total}"],
    ["pageOf", PAGE_OF],
  ] as const)("page numbers in format %s send %s without leading zeros", (format, text) => {
    const request = stampRequest(settings({ format, numberSlot: "topRight", start: 3 }), [1], PAGE_OF, TODAY);
    expect(request).toEqual({
      command: "text",
      options: {
        kind: "pageNumber",
        items: [{ slot: "topRight", text }],
        font: "sans",
        size: 10,
        color: "#1c1c1e",
        margin: expect.closeTo(28.3465, 3),
        pages: [1],
        start: 3,
        digits: 0,
      },
    });
  });

  it("Bates numbers keep the prefix as typed, even a date template, and send their digits and position", () => {
    const request = stampRequest(
      settings({ kind: "bates", prefix: "ACME-{date}-", suffix: "-C", digits: 6, start: 1 }),
      null,
      PAGE_OF,
      TODAY,
    );
    expect(request.command === "text" && request.options).toMatchObject({
      kind: "bates",
      items: [{ slot: "bottomRight", text: "ACME-{date}-{n}-C" }],
      start: 1,
      digits: 6,
    });
  });

  it("converts the margin from millimetres to points", () => {
    const request = stampRequest(settings({ margin: 25.4 }), null, PAGE_OF, TODAY);
    expect(request.command === "text" && request.options.margin).toBeCloseTo(72, 6);
  });

  it.each([
    [
      "text",
      { markType: "text", markText: "DRAFT", markImage: "/tmp/old.png" },
      { text: "DRAFT", image: null },
    ],
    [
      "image",
      { markType: "image", markText: "DRAFT", markImage: "/tmp/logo.png" },
      { text: null, image: "/tmp/logo.png" },
    ],
  ] as const)("a %s watermark sends only its own source, with fractions and degrees", (_, part, source) => {
    const request = stampRequest(
      settings({ kind: "watermark", ...part, opacity: 40, rotation: -30, markWidth: 35, behind: true }),
      [0, 2],
      PAGE_OF,
      TODAY,
    );
    expect(request).toEqual({
      command: "watermark",
      options: {
        ...source,
        font: "sans",
        size: 64,
        color: "#d70015",
        opacity: 0.4,
        rotation: -30,
        scale: 0.35,
        behind: true,
        pages: [0, 2],
      },
    });
  });

  it("a background sends its colour and the pages of a descending custom range in typed order", () => {
    const pages = resolvePageScope("custom", 0, "3-1", 5);
    expect(pages).toEqual([2, 1, 0]);
    expect(stampRequest(settings({ kind: "background" }), pages as number[], PAGE_OF, TODAY)).toEqual({
      command: "background",
      color: "#fff8e1",
      pages: [2, 1, 0],
    });
  });
});

describe("withKind", () => {
  it.each([
    ["page numbers to Bates numbers keep the start", "pageNumber", "bates", 42, 42],
    ["a large Bates start kept for Bates numbers", "header", "bates", 12_345_678, 12_345_678],
    ["a large Bates start comes down to the page-number limit", "bates", "pageNumber", 12_345_678, 999_999],
    ["a small Bates start stays for page numbers", "bates", "pageNumber", 5_000, 5_000],
  ] as const)("%s", (_, from, to, start, kept) => {
    const next = withKind(settings({ kind: from, start, prefix: "X-" }), to);
    expect(next).toEqual(settings({ kind: to, start: kept, prefix: "X-" }));
  });
});

describe("formatSample", () => {
  it.each([
    ["n", PAGE_OF, "1"],
    ["nOfTotal", PAGE_OF, "1 / 9"],
    ["pageOf", "{n}/{total} ページ", "1/9 ページ"],
  ] as const)("shows %s as it reads on the first of nine pages", (format, template, shown) => {
    expect(formatSample(format, template)).toBe(shown);
  });
});
