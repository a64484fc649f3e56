import { describe, expect, it } from "vitest";
import type { TextSegment } from "../client/types";
import { createTranslator } from "../i18n/translator";
import en from "../lang/en.json";
import {
  analysisLabel,
  applyOptions,
  canFind,
  clampedBand,
  defaultCover,
  findQuery,
  initialRasterPages,
  isMarkBand,
  markRow,
  selectedText,
  unchosenRasterPages,
} from "./redactPlan";

const i18n = createTranslator(en, en);

describe("the find query", () => {
  it.each([
    ["  jane  ", "", [], { presets: [], text: "jane" }],
    ["", " \\d{3} ", [], { presets: [], pattern: "\\d{3}" }],
    ["   ", "  ", ["url", "email"], { presets: ["email", "url"] }],
  ] as const)("text %j, pattern %j, presets %j", (text, pattern, presets, query) => {
    expect(findQuery(text, pattern, presets)).toEqual(query);
    expect(canFind(text, pattern, presets)).toBe(true);
  });

  it("is not possible with blank inputs and no preset", () => expect(canFind(" ", "\t", [])).toBe(false));
});

describe("area bands", () => {
  const page: [number, number] = [612, 792];

  it("keeps a drag that leaves the page on the page's edges", () => {
    expect(clampedBand({ x: 500, y: 700 }, { x: 650, y: 900 }, page)).toEqual({ x: 500, y: 700, w: 112, h: 92 });
    expect(clampedBand({ x: 20, y: 30 }, { x: -40, y: -5 }, page)).toEqual({ x: 0, y: 0, w: 20, h: 30 });
  });

  it.each([
    [{ x: 0, y: 0, w: 2.5, h: 2.5 }, true],
    [{ x: 0, y: 0, w: 2, h: 50 }, false],
    [{ x: 0, y: 0, w: 50, h: 1 }, false],
  ])("%j becomes a mark: %s", (band, yes) => expect(isMarkBand(band)).toBe(yes));
});

describe("selectedText", () => {
  const seg = (text: string, start: number): TextSegment => ({ text, start, x: 0, y: 0, w: 1, h: 1, eol: true });

  it("takes the selected part of each segment, across lines and by code points", () => {
    const segments = [seg("Contact: jane@example.org", 0), seg("𝐀 phone 555 0100", 26)];
    expect(selectedText([{ start: 9, end: 25 }], segments)).toBe("jane@example.org");
    // The wide letter counts as one character, as in the back end's page text.
    expect(selectedText([{ start: 14, end: 33 }], segments)).toBe("example.org 𝐀 phone");
  });
});

describe("the choice of pages to replace with images", () => {
  it("starts with the pages whose content cannot be read", () => {
    expect(initialRasterPages([{ page: 1, reasons: ["text"] }, { page: 4, reasons: ["content"] }, { page: 6, reasons: ["text", "image"] }])).toEqual([4]);
  });

  it("labels a page with its reasons", () => {
    expect(analysisLabel({ page: 2, reasons: ["text", "image"] }, i18n)).toBe(
      "Page 3 · text in an unknown layout, image format that cannot be edited",
    );
  });

  it("sends the chosen pages once each, a blank cover text as none and no resolution", () => {
    const options = applyOptions({ ...defaultCover, overlayText: "  " }, [4, 1, 4]);
    expect(options).toEqual({ fill: "#000000", overlayText: null, rasterize: [1, 4], touchedPaths: false });
    expect(applyOptions({ fill: "#d70015", overlayText: " Withheld ", touchedPaths: true }, []).overlayText).toBe("Withheld");
  });

  it.each([
    [{ rasterized: [1], forced: [] }, [1], null],
    [{ rasterized: [1, 3, 6], forced: [6] }, [1], "4, 7"],
    [{ rasterized: [], forced: [] }, [], null],
  ])("a result %j with %j chosen names %j", (result, chosen, pages) => {
    expect(unchosenRasterPages(result, chosen)).toBe(pages);
  });
});

describe("mark rows", () => {
  it.each([
    [{ id: 1, page: 0, rects: [], source: "area" }, { title: "Area", detail: "Page 1" }],
    [{ id: 2, page: 4, rects: [], text: "jane@example.org", source: "email" }, { title: "jane@example.org", detail: "Page 5 · Email" }],
    [{ id: 3, page: 1, rects: [], text: "  ", source: null }, { title: "Area", detail: "Page 2" }],
  ])("%j", (mark, row) => expect(markRow(mark, i18n)).toEqual(row));
});
