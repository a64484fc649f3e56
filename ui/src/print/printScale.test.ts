import { describe, expect, it } from "vitest";
import { MAX_RENDER_PIXELS, PRINT_SCALE, printScale } from "./printScale";

const pixelsAt = ([w, h]: [number, number], scale: number) => Math.ceil(w * scale) * Math.ceil(h * scale);

describe("printScale", () => {
  it.each([
    ["Letter", [612, 792]],
    ["A4 landscape", [842, 595]],
    ["a 17 × 22 inch sheet", [1224, 1584]],
  ] as [string, [number, number]][])("prints %s at 150 dots per inch", (_name, size) => {
    expect(printScale(size)).toBe(PRINT_SCALE);
  });

  it.each([
    ["a 24 × 36 inch drawing", [1728, 2592]],
    ["a 200 × 200 inch poster", [14400, 14400]],
    ["a long, narrow strip", [72, 200 * 72 * 36]],
  ] as [string, [number, number]][])("prints %s at the highest resolution within the limit", (_name, size) => {
    const scale = printScale(size);
    expect(scale).toBeLessThan(PRINT_SCALE);
    expect(pixelsAt(size, scale)).toBeLessThanOrEqual(MAX_RENDER_PIXELS);
    // Within a few thousandths of the limit: a coarser step would print blurrier than needed.
    expect(pixelsAt(size, scale + 0.002)).toBeGreaterThan(MAX_RENDER_PIXELS);
  });
});
