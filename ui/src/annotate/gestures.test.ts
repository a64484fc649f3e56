import { describe, expect, it } from "vitest";
import { snapAngle } from "../tools/pageGeometry";
import { DEFAULT_TOOL_STYLES } from "./annotateStyles";
import { bandResult, freeTextCommit, imageSpec, lineSpec, noteSpec, resizeKeepsRatio, shapeSpec, stampSpec, strokeTakes } from "./gestures";

const page: [number, number] = [612, 792];
const style = DEFAULT_TOOL_STYLES.square;

describe("band gestures", () => {
  it.each([
    ["a click", { x: 300, y: 400, w: 0, h: 0 }],
    ["a 5 × 40 drag", { x: 300, y: 400, w: 5, h: 40 }],
  ])("turns %s with the rectangle tool into an 80 × 50 rect centred on the press", (_, band) => {
    expect(bandResult("square", { x: 300, y: 400 }, band, 14, page)).toEqual({ x: 260, y: 375, w: 80, h: 50 });
  });

  it("keeps a real band and keeps a click's rect on the page", () => {
    const band = { x: 10, y: 10, w: 6, h: 30 };
    expect(bandResult("circle", { x: 10, y: 10 }, band, 14, page)).toBe(band);
    expect(bandResult("square", { x: 605, y: 2 }, { x: 605, y: 2, w: 0, h: 0 }, 14, page)).toEqual({ x: 532, y: 0, w: 80, h: 50 });
  });

  it("opens a click's free-text box 200 points wide, its top 0.8 × font size above the press", () => {
    expect(bandResult("freetext", { x: 100, y: 200 }, { x: 100, y: 200, w: 1, h: 1 }, 20, page)).toEqual({
      x: 100,
      y: 184,
      w: 200,
      h: 38,
    });
  });

  it("leaves the fill out when there is none", () => {
    const rect = { x: 1, y: 2, w: 3, h: 4 };
    expect(shapeSpec("square", rect, style)).not.toHaveProperty("fill");
    expect(shapeSpec("circle", rect, { ...style, fill: "#16a34a" }).fill).toBe("#16a34a");
  });
});

describe("click gestures", () => {
  it("puts a note pressed at the top-left corner fully on the page at (0, 0)", () => {
    expect(noteSpec({ x: 3, y: 5 }, page, DEFAULT_TOOL_STYLES.note).rect).toEqual({ x: 0, y: 0, w: 24, h: 24 });
  });

  it("centres a 150 × 45 stamp with the tool's opacity and no colour", () => {
    const spec = stampSpec({ x: 600, y: 100 }, "Draft", page, { ...DEFAULT_TOOL_STYLES.stamp, opacity: 0.6 });
    expect(spec).toEqual({ kind: "stamp", stamp: "Draft", rect: { x: 462, y: 77.5, w: 150, h: 45 }, opacity: 0.6 });
  });

  it("starts an image left of and above the press, never before the page's edge", () => {
    expect(imageSpec({ x: 50, y: 300 }, "/p.png").rect).toEqual({ x: 0, y: 280, w: 160, h: 0 });
  });
});

describe("lines and strokes", () => {
  it("drops a line shorter than 3 points", () => {
    expect(lineSpec("line", { x: 0, y: 0 }, { x: 2.9, y: 0 }, style)).toBeNull();
    expect(lineSpec("arrow", { x: 0, y: 0 }, { x: 3, y: 0 }, style)?.line).toEqual([0, 0, 3, 0]);
  });

  it("stores a line drawn at 50 degrees with Shift at 45 degrees, length kept", () => {
    const rad = (50 * Math.PI) / 180;
    const end = snapAngle({ x: 100, y: 100 }, { x: 100 + 80 * Math.cos(rad), y: 100 + 80 * Math.sin(rad) }, true);
    const [x1, y1, x2, y2] = lineSpec("line", { x: 100, y: 100 }, end, style)!.line!;
    expect((Math.atan2(y2 - y1, x2 - x1) * 180) / Math.PI).toBeCloseTo(45, 6);
    expect(Math.hypot(x2 - x1, y2 - y1)).toBeCloseTo(80, 6);
  });

  it("takes a stroke point 1.2 screen pixels from the last one", () => {
    expect(strokeTakes({ x: 0, y: 0 }, { x: 0.5, y: 0 }, 2)).toBe(false);
    expect(strokeTakes({ x: 0, y: 0 }, { x: 0.6, y: 0 }, 2)).toBe(true);
    // A tiny zoom counts as 0.1.
    expect(strokeTakes({ x: 0, y: 0 }, { x: 11, y: 0 }, 0.01)).toBe(false);
  });

  it("keeps the proportions of stamps and notes always, of the rest only with Shift", () => {
    expect([resizeKeepsRatio("stamp", false), resizeKeepsRatio("note", false)]).toEqual([true, true]);
    expect([resizeKeepsRatio("square", false), resizeKeepsRatio("square", true)]).toEqual([false, true]);
  });
});

describe("freeTextCommit", () => {
  const base = {
    rect: { x: 10, y: 10, w: 200, h: 28 },
    contentHeight: 0,
    cssScale: 2,
    size: page,
    style: DEFAULT_TOOL_STYLES.freetext,
  };

  it.each([
    ["an unchanged edit", { before: "Hello", text: "Hello  \n" }, null],
    ["an emptied edit", { before: "Hello", text: "  " }, { update: { contents: "", rect: base.rect } }],
    ["an empty new box", { before: null, text: "\n\n" }, null],
  ])("sends for %s", (_, input, expected) => {
    expect(freeTextCommit({ ...base, ...input })).toEqual(expected);
  });

  it("adds a new box with the style, grown to the text's height and kept on the page", () => {
    const result = freeTextCommit({ ...base, rect: { x: 10, y: 780, w: 200, h: 28 }, before: null, text: "a\nb\nc", contentHeight: 100 });
    expect(result).toEqual({
      add: { kind: "freetext", rect: { x: 10, y: 742, w: 200, h: 50 }, contents: "a\nb\nc", fontSize: 14, color: "#1c1c1e" },
    });
  });
});
