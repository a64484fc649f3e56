// The application icon on a 1024 × 1024 grid: a blue tile, a sheet of paper
// with a folded corner and text lines, and an amber badge with a ring.

import { circle, hole, path, polygon, roundRect, segment } from "./raster.mjs";

export const ICON_GRID = 1024;

export function drawIcon(g) {
  g.fill(roundRect(64, 64, 896, 896, 200), "#0a66ff");
  // Light from the top left.
  g.fill(path([["M", 264, 64], ["L", 760, 64], ["L", 64, 760], ["L", 64, 264], ["C", 64, 153, 153, 64, 264, 64]]), "#ffffff", 0.08);
  // The sheet.
  const x = 262;
  const y = 180;
  const w = 460;
  const h = 640;
  const fold = 140;
  g.fill(roundRect(x + 10, y + 24, w, h, 44), "#003a9e", 0.35);
  g.fill(path([["M", x + 44, y], ["L", x + w - fold, y], ["L", x + w, y + fold], ["L", x + w, y + h - 44],
    ["C", x + w, y + h - 20, x + w - 20, y + h, x + w - 44, y + h], ["L", x + 44, y + h],
    ["C", x + 20, y + h, x, y + h - 20, x, y + h - 44], ["L", x, y + 44], ["C", x, y + 20, x + 20, y, x + 44, y]]), "#ffffff");
  g.fill(polygon([[x + w - fold, y], [x + w, y + fold], [x + w - fold + 16, y + fold - 16]]), "#c4d8ff");
  g.fill(segment(x + 80, y + 120, x + 250, y + 120, 44), "#0a66ff");
  for (const [lineY, length] of [[y + 220, 300], [y + 300, 300], [y + 380, 190]]) {
    g.fill(segment(x + 80, lineY, x + 80 + length, lineY, 36), "#c9d6ee");
  }
  // The badge: a ring with a tail, the program's mark.
  g.fill(circle(706, 732, 170), "#0a66ff");
  g.fill(circle(706, 732, 148), "#ff9500");
  g.fill([circle(700, 724, 86), hole(circle(700, 724, 50))], "#ffffff");
  g.fill(segment(744, 770, 792, 818, 40), "#ffffff");
}
