import { describe, expect, it } from "vitest";
import { dateStampText, placeSpec, signatureSize } from "./signPlacing";
import type { SignatureInfo } from "./signatureTypes";

const entry = (width: number, height: number): SignatureInfo => ({
  id: "s1",
  kind: "signature",
  width,
  height,
  createdAt: 0,
  dataUrl: "data:image/png;base64,AAAA",
});

describe("signature placing", () => {
  it("places a 300 × 100 image at 150 × 50 as a signature and 64 × 21.33 as initials", () => {
    expect(signatureSize("signature", entry(300, 100))).toEqual([150, 50]);
    const [w, h] = signatureSize("initials", entry(300, 100));
    expect(w).toBe(64);
    expect(h).toBeCloseTo(21.333, 3);
    expect(signatureSize("signature", entry(0, 0))).toEqual([150, 50]);
  });

  it("places a signature pressed next to the right edge flush with the edge", () => {
    const spec = placeSpec({ kind: "signature", signature: entry(300, 100) }, { x: 605, y: 400 }, [612, 792], new Date(), "en");
    expect(spec).toEqual({
      kind: "stamp",
      stamp: "Signature",
      rect: { x: 462, y: 375, w: 150, h: 50 },
      image: { base64: "data:image/png;base64,AAAA" },
    });
  });

  it("places the date as 12-point text sized to its characters", () => {
    const date = new Date(2026, 11, 17);
    const spec = placeSpec({ kind: "date" }, { x: 300, y: 5 }, [612, 792], date, "en-US");
    expect(spec.contents).toBe("Dec 17, 2026");
    expect(spec).toMatchObject({ kind: "freetext", fontSize: 12, color: "#1c1c1e" });
    expect(spec.rect).toEqual({ x: 300 - (12 * 12 * 0.6 + 8) / 2, y: 0, w: 12 * 12 * 0.6 + 8, h: 12 * 1.6 });
  });
});

describe("dateStampText", () => {
  const date = new Date(2026, 0, 5);
  it("writes Latin digits in every language", () => {
    expect(dateStampText(date, "ar-EG")).toMatch(/2026/);
    expect(dateStampText(date, "bn-BD")).toMatch(/2026/);
  });

  it("falls back to year-month-day for a tag the formatter refuses", () => {
    expect(dateStampText(date, "not a tag!")).toBe("2026-01-05");
  });
});
