import { describe, expect, it } from "vitest";
import { clearLightPixels, fitWithin, inkCropBox } from "./inkMaths";

/** A transparent RGBA image with opaque pixels at the given points. */
function image(width: number, height: number, ink: [number, number][]): Uint8ClampedArray {
  const data = new Uint8ClampedArray(width * height * 4);
  for (const [x, y] of ink) data[(y * width + x) * 4 + 3] = 255;
  return data;
}

describe("fitWithin", () => {
  it.each([
    [3200, 800, 1600, 1600, 400],
    [800, 3200, 1600, 400, 1600],
    [300, 100, 1600, 300, 100], // never enlarged
    [5000, 1, 1600, 1600, 1], // a side never drops below 1
    [0, 0, 1600, 1, 1],
  ])("%i × %i within %i gives %i × %i", (w, h, limit, ew, eh) => {
    expect(fitWithin(w, h, limit)).toEqual({ width: ew, height: eh });
  });
});

describe("inkCropBox", () => {
  it("keeps a single dot with a margin of 2 % of the longer side", () => {
    // 960 × 340 canvas: margin round(19.2) = 19.
    expect(inkCropBox(image(960, 340, [[500, 100]]), 960, 340)).toEqual({ x: 481, y: 81, w: 39, h: 39 });
  });

  it("spans all ink and stays inside the image at its edges", () => {
    expect(inkCropBox(image(100, 50, [[0, 0], [99, 10]]), 100, 50)).toEqual({ x: 0, y: 0, w: 100, h: 13 });
  });

  it("ignores faint pixels and finds nothing on an empty canvas", () => {
    const faint = new Uint8ClampedArray(10 * 10 * 4).fill(8);
    expect(inkCropBox(faint, 10, 10)).toBeNull();
    faint[3] = 9;
    expect(inkCropBox(faint, 10, 10)).toEqual({ x: 0, y: 0, w: 1, h: 1 });
  });
});

describe("clearLightPixels", () => {
  it.each([
    ["white paper", [255, 255, 255, 255], 0],
    ["at the threshold 235", [235, 240, 250, 255], 0],
    ["light grey fades by (235 - m) / 35", [218, 230, 240, 255], Math.round((255 * 17) / 35)],
    ["m of 200 stays", [200, 255, 255, 255], 255],
    ["dark ink stays", [20, 20, 40, 255], 255],
  ])("%s", (_name, pixel, alpha) => {
    const data = new Uint8ClampedArray(pixel);
    clearLightPixels(data);
    expect(Array.from(data)).toEqual([...pixel.slice(0, 3), alpha]);
  });
});
