import { describe, expect, it } from "vitest";
import type { TextSegment } from "../client/types";
import { spanPlacement } from "./textPlacement";

const segment = (rotation?: 90 | 180 | 270): TextSegment => ({
  text: "Hello",
  x: 100,
  y: 200,
  w: rotation === 90 || rotation === 270 ? 12 : 40,
  h: rotation === 90 || rotation === 270 ? 40 : 12,
  start: 0,
  eol: false,
  rotation,
});

// The span's box after its transform (about its top-left corner), for a span of
// natural width `natural` x fontSize and height fontSize.
function coveredBox(place: ReturnType<typeof spanPlacement>, natural: number) {
  const [, turn, stretch] = /^(?:rotate\((\d+)deg\) )?scaleX\(([\d.]+)\)$/.exec(place.transform) ?? [];
  const length = natural * place.fontSize * Number(stretch);
  const corners = [
    [0, 0],
    [length, 0],
    [0, place.fontSize],
    [length, place.fontSize],
  ].map(([x, y]) => {
    const a = (Number(turn ?? 0) * Math.PI) / 180;
    return [place.left + x * Math.cos(a) - y * Math.sin(a), place.top + x * Math.sin(a) + y * Math.cos(a)];
  });
  const xs = corners.map((c) => c[0]);
  const ys = corners.map((c) => c[1]);
  return { x: Math.min(...xs), y: Math.min(...ys), w: Math.max(...xs) - Math.min(...xs), h: Math.max(...ys) - Math.min(...ys) };
}

describe("text layer span placement", () => {
  it.each([undefined, 90, 180, 270] as const)("a segment turned %s covers its box", (rotation) => {
    const place = spanPlacement(segment(rotation), 2, 2.5);
    const box = coveredBox(place, 2.5);
    expect(box.x).toBeCloseTo(200);
    expect(box.y).toBeCloseTo(400);
    expect(box.w).toBeCloseTo(rotation === 90 || rotation === 270 ? 24 : 80);
    expect(box.h).toBeCloseTo(rotation === 90 || rotation === 270 ? 80 : 24);
    expect(place.fontSize).toBe(24);
  });

  it("an upright segment is only stretched", () => {
    expect(spanPlacement(segment(), 1, 0).transform).toBe("scaleX(1)");
  });
});
