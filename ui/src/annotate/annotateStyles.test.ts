import { describe, expect, it } from "vitest";
import { annotationLabel, choicesWith, nearestOpacity, parsePdfDate, toolStyle, WIDTH_CHOICES } from "./annotateStyles";

describe("style choices", () => {
  it("lists a width outside the fixed choices in its sorted place, once", () => {
    expect(choicesWith(WIDTH_CHOICES, 2.5)).toEqual([0.5, 1, 1.5, 2, 2.5, 3, 5, 8]);
    expect(choicesWith(WIDTH_CHOICES, 2)).toEqual(WIDTH_CHOICES);
  });

  it.each([
    [0.5, 0.45],
    [0.35, 0.25], // equally near 0.25 and 0.45: the first
    [0.9, 1],
    [0, 0.25],
  ])("shows opacity %s as the nearest choice %s", (value, shown) => {
    expect(nearestOpacity(value)).toBe(shown);
  });

  it("overlays the user's changes on the tool's defaults", () => {
    expect(toolStyle({ ink: { width: 5 } }, "ink")).toEqual({ color: "#e11d48", width: 5, opacity: 1, fill: null, fontSize: 14 });
    expect(toolStyle({}, "highlight").opacity).toBe(0.45);
  });
});

describe("annotationLabel", () => {
  it.each([
    [{ kind: "ink", stamp: null }, { key: "annotate.kind.ink" }],
    [{ kind: "stamp", stamp: "Approved" }, { key: "annotate.stamp.Approved" }],
    [{ kind: "stamp", stamp: "Signature" }, { key: "sign.signature" }],
    [{ kind: "stamp", stamp: "Initials" }, { key: "sign.initials" }],
    [{ kind: "stamp", stamp: "Paid" }, { text: "Paid" }],
    [{ kind: "stamp", stamp: null }, { key: "annotate.kind.stamp" }],
  ])("names %o", (info, label) => {
    expect(annotationLabel(info)).toEqual(label);
  });
});

describe("parsePdfDate", () => {
  it.each([
    ["D:20240315103000Z", Date.UTC(2024, 2, 15, 10, 30, 0)],
    ["D:20240315103000+02'00'", Date.UTC(2024, 2, 15, 8, 30, 0)],
    ["D:20240315103000-05'30", Date.UTC(2024, 2, 15, 16, 0, 0)],
    ["2024Z", Date.UTC(2024, 0, 1)],
  ])("reads %s", (text, time) => {
    expect(parsePdfDate(text)?.getTime()).toBe(time);
  });

  it("reads a date without an offset as local time and refuses what is not a date", () => {
    expect(parsePdfDate("D:202403")?.getTime()).toBe(new Date(2024, 2, 1).getTime());
    expect(parsePdfDate("yesterday")).toBeNull();
    expect(parsePdfDate(null)).toBeNull();
  });
});
