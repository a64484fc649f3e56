// Flat vector shapes and an anti-aliased scanline rasteriser for the
// interface's artwork (illustrations and application icons).
//
// A contour is {cmds, hole}: commands in absolute coordinates
//   ["M", x, y], ["L", x, y], ["C", x1, y1, x2, y2, x, y], ["Z"]
// closed at its end. The contours of one fill are united; a contour marked as
// a hole is cut out of them. Coverage is the exact area of each pixel inside
// the outline (signed-area accumulation), so edges are smooth at any size.

const KAPPA = 0.5522847498307936;

// --- Shape builders ---------------------------------------------------------

export function roundRect(x, y, w, h, r = 0) {
  r = Math.max(0, Math.min(r, w / 2, h / 2));
  if (r === 0) {
    return { cmds: [["M", x, y], ["L", x + w, y], ["L", x + w, y + h], ["L", x, y + h], ["Z"]], hole: false };
  }
  const k = r * (1 - KAPPA);
  const right = x + w;
  const bottom = y + h;
  return {
    cmds: [
      ["M", x + r, y],
      ["L", right - r, y],
      ["C", right - k, y, right, y + k, right, y + r],
      ["L", right, bottom - r],
      ["C", right, bottom - k, right - k, bottom, right - r, bottom],
      ["L", x + r, bottom],
      ["C", x + k, bottom, x, bottom - k, x, bottom - r],
      ["L", x, y + r],
      ["C", x, y + k, x + k, y, x + r, y],
      ["Z"],
    ],
    hole: false,
  };
}

export function ellipse(cx, cy, rx, ry = rx) {
  const kx = rx * KAPPA;
  const ky = ry * KAPPA;
  return {
    cmds: [
      ["M", cx, cy - ry],
      ["C", cx + kx, cy - ry, cx + rx, cy - ky, cx + rx, cy],
      ["C", cx + rx, cy + ky, cx + kx, cy + ry, cx, cy + ry],
      ["C", cx - kx, cy + ry, cx - rx, cy + ky, cx - rx, cy],
      ["C", cx - rx, cy - ky, cx - kx, cy - ry, cx, cy - ry],
      ["Z"],
    ],
    hole: false,
  };
}

export const circle = (cx, cy, r) => ellipse(cx, cy, r, r);

export function polygon(points) {
  const cmds = points.map(([x, y], i) => [i === 0 ? "M" : "L", x, y]);
  cmds.push(["Z"]);
  return { cmds, hole: false };
}

export function path(cmds) {
  return { cmds: [...cmds, ["Z"]], hole: false };
}

export function hole(contour) {
  return { ...contour, hole: true };
}

// A straight stroke of width w with round ends.
export function segment(x0, y0, x1, y1, w) {
  const r = w / 2;
  const len = Math.hypot(x1 - x0, y1 - y0);
  if (len < 1e-9) return circle(x0, y0, r);
  const ux = (x1 - x0) / len;
  const uy = (y1 - y0) / len;
  const nx = -uy * r;
  const ny = ux * r;
  const tx = ux * r * KAPPA;
  const ty = uy * r * KAPPA;
  const nkx = nx * KAPPA;
  const nky = ny * KAPPA;
  const ex = ux * r;
  const ey = uy * r;
  return {
    cmds: [
      ["M", x0 + nx, y0 + ny],
      ["L", x1 + nx, y1 + ny],
      ["C", x1 + nx + tx, y1 + ny + ty, x1 + ex + nkx, y1 + ey + nky, x1 + ex, y1 + ey],
      ["C", x1 + ex - nkx, y1 + ey - nky, x1 - nx + tx, y1 - ny + ty, x1 - nx, y1 - ny],
      ["L", x0 - nx, y0 - ny],
      ["C", x0 - nx - tx, y0 - ny - ty, x0 - ex - nkx, y0 - ey - nky, x0 - ex, y0 - ey],
      ["C", x0 - ex + nkx, y0 - ey + nky, x0 + nx - tx, y0 + ny - ty, x0 + nx, y0 + ny],
      ["Z"],
    ],
    hole: false,
  };
}

// A stroke along the points with round joins and ends: one contour per piece.
export function polyline(points, w) {
  const pieces = [];
  for (let i = 1; i < points.length; i++) {
    pieces.push(segment(points[i - 1][0], points[i - 1][1], points[i][0], points[i][1], w));
  }
  return pieces;
}

// A stroke along a circular arc from angle a0 to a1 (radians, clockwise on
// screen as the angle grows).
export function arc(cx, cy, r, a0, a1, w) {
  const steps = Math.max(2, Math.ceil((Math.abs(a1 - a0) * r) / 6));
  const points = [];
  for (let i = 0; i <= steps; i++) {
    const a = a0 + ((a1 - a0) * i) / steps;
    points.push([cx + r * Math.cos(a), cy + r * Math.sin(a)]);
  }
  return polyline(points, w);
}

// --- Transforms ---------------------------------------------------------------

const IDENTITY = [1, 0, 0, 1, 0, 0];

function multiply(m, n) {
  return [
    m[0] * n[0] + m[2] * n[1],
    m[1] * n[0] + m[3] * n[1],
    m[0] * n[2] + m[2] * n[3],
    m[1] * n[2] + m[3] * n[3],
    m[0] * n[4] + m[2] * n[5] + m[4],
    m[1] * n[4] + m[3] * n[5] + m[5],
  ];
}

function transformCmds(cmds, m) {
  return cmds.map((cmd) => {
    if (cmd[0] === "Z") return cmd;
    const out = [cmd[0]];
    for (let i = 1; i < cmd.length; i += 2) {
      out.push(m[0] * cmd[i] + m[2] * cmd[i + 1] + m[4], m[1] * cmd[i] + m[3] * cmd[i + 1] + m[5]);
    }
    return out;
  });
}

// The transform stack shared by the rasteriser and the SVG writer.
export class Drawing {
  constructor() {
    this.matrix = IDENTITY;
    this.stack = [];
  }
  save() {
    this.stack.push(this.matrix);
  }
  restore() {
    this.matrix = this.stack.pop() ?? IDENTITY;
  }
  translate(x, y) {
    this.matrix = multiply(this.matrix, [1, 0, 0, 1, x, y]);
  }
  scale(sx, sy = sx) {
    this.matrix = multiply(this.matrix, [sx, 0, 0, sy, 0, 0]);
  }
  // Rotation by a radians (clockwise on screen) about (cx, cy).
  rotate(a, cx = 0, cy = 0) {
    const c = Math.cos(a);
    const s = Math.sin(a);
    this.translate(cx, cy);
    this.matrix = multiply(this.matrix, [c, s, -s, c, 0, 0]);
    this.translate(-cx, -cy);
  }
  // Contours in device space.
  placed(shape) {
    const contours = Array.isArray(shape) ? shape.flat(Infinity) : [shape];
    return contours.map((c) => ({ cmds: transformCmds(c.cmds, this.matrix), hole: c.hole }));
  }
}

// --- Rasteriser ------------------------------------------------------------------

function flatten(cmds) {
  const points = [];
  let x = 0;
  let y = 0;
  for (const cmd of cmds) {
    if (cmd[0] === "M" || cmd[0] === "L") {
      x = cmd[1];
      y = cmd[2];
      points.push(x, y);
    } else if (cmd[0] === "C") {
      const [, x1, y1, x2, y2, x3, y3] = cmd;
      const length = Math.hypot(x1 - x, y1 - y) + Math.hypot(x2 - x1, y2 - y1) + Math.hypot(x3 - x2, y3 - y2);
      const steps = Math.min(96, Math.max(2, Math.ceil(Math.sqrt(length) * 1.5)));
      for (let i = 1; i <= steps; i++) {
        const t = i / steps;
        const u = 1 - t;
        const a = u * u * u;
        const b = 3 * u * u * t;
        const c = 3 * u * t * t;
        const d = t * t * t;
        points.push(a * x + b * x1 + c * x2 + d * x3, a * y + b * y1 + c * y2 + d * y3);
      }
      x = x3;
      y = y3;
    }
  }
  return points;
}

function signedArea(points) {
  let area = 0;
  const n = points.length;
  for (let i = 0; i < n; i += 2) {
    const j = (i + 2) % n;
    area += points[i] * points[j + 1] - points[j] * points[i + 1];
  }
  return area / 2;
}

export function parseColor(hex) {
  const value = hex.replace("#", "");
  return [0, 2, 4].map((i) => parseInt(value.slice(i, i + 2), 16) / 255);
}

// An RGBA image with premultiplied float channels.
export class Canvas extends Drawing {
  constructor(width, height) {
    super();
    this.width = width;
    this.height = height;
    this.pixels = new Float32Array(width * height * 4);
    this.stride = width + 2;
    this.cells = new Float32Array(this.stride * (height + 1));
  }

  fill(shape, color, opacity = 1) {
    const [r, g, b] = parseColor(color);
    let minX = Infinity;
    let minY = Infinity;
    let maxX = -Infinity;
    let maxY = -Infinity;
    for (const contour of this.placed(shape)) {
      let points = flatten(contour.cmds);
      if (points.length < 6) continue;
      // Outlines run one way, holes the other, whichever way they were drawn.
      const area = signedArea(points);
      if ((area < 0) !== contour.hole) {
        const reversed = [];
        for (let i = points.length - 2; i >= 0; i -= 2) reversed.push(points[i], points[i + 1]);
        points = reversed;
      }
      const n = points.length;
      for (let i = 0; i < n; i += 2) {
        const j = (i + 2) % n;
        this.edge(points[i], points[i + 1], points[j], points[j + 1]);
        minX = Math.min(minX, points[i]);
        maxX = Math.max(maxX, points[i]);
        minY = Math.min(minY, points[i + 1]);
        maxY = Math.max(maxY, points[i + 1]);
      }
    }
    if (minX === Infinity) return;
    this.composite(minX, minY, maxX, maxY, r, g, b, opacity);
  }

  // Adds the signed area a line contributes to each cell it crosses.
  edge(x0, y0, x1, y1) {
    if (y0 === y1) return;
    let dir = 1;
    if (y0 > y1) {
      [x0, x1] = [x1, x0];
      [y0, y1] = [y1, y0];
      dir = -1;
    }
    if (y1 <= 0 || y0 >= this.height) return;
    const dxdy = (x1 - x0) / (y1 - y0);
    let x = x0;
    if (y0 < 0) {
      x -= y0 * dxdy;
      y0 = 0;
    }
    const w = this.width;
    const cells = this.cells;
    const yEnd = Math.min(this.height, Math.ceil(y1));
    for (let y = Math.floor(y0); y < yEnd; y++) {
      const row = y * this.stride;
      const dy = Math.min(y + 1, y1) - Math.max(y, y0);
      const xNext = x + dxdy * dy;
      const d = dy * dir;
      const xa = Math.min(w, Math.max(0, Math.min(x, xNext)));
      const xb = Math.min(w, Math.max(0, Math.max(x, xNext)));
      const xaFloor = Math.floor(xa);
      const xbCeil = Math.ceil(xb);
      if (xbCeil <= xaFloor + 1) {
        // Within one column: split by the mean x.
        const mid = 0.5 * (xa + xb) - xaFloor;
        cells[row + xaFloor] += d * (1 - mid);
        cells[row + xaFloor + 1] += d * mid;
      } else {
        const s = 1 / (xb - xa);
        const xaFrac = xa - xaFloor;
        const first = 0.5 * s * (1 - xaFrac) * (1 - xaFrac);
        const xbFrac = xb - xbCeil + 1;
        const last = 0.5 * s * xbFrac * xbFrac;
        cells[row + xaFloor] += d * first;
        if (xbCeil === xaFloor + 2) {
          cells[row + xaFloor + 1] += d * (1 - first - last);
        } else {
          const second = s * (1.5 - xaFrac);
          cells[row + xaFloor + 1] += d * (second - first);
          for (let xi = xaFloor + 2; xi < xbCeil - 1; xi++) cells[row + xi] += d * s;
          const beforeLast = second + (xbCeil - xaFloor - 3) * s;
          cells[row + xbCeil - 1] += d * (1 - beforeLast - last);
        }
        cells[row + xbCeil] += d * last;
      }
      x = xNext;
    }
  }

  composite(minX, minY, maxX, maxY, r, g, b, opacity) {
    const w = this.width;
    const x0 = Math.max(0, Math.floor(minX));
    const x1 = Math.min(w + 1, Math.ceil(maxX) + 2);
    const y0 = Math.max(0, Math.floor(minY));
    const y1 = Math.min(this.height - 1, Math.ceil(maxY));
    const px = this.pixels;
    const cells = this.cells;
    for (let y = y0; y <= y1; y++) {
      const row = y * this.stride;
      let sum = 0;
      for (let x = x0; x < x1; x++) {
        sum += cells[row + x];
        cells[row + x] = 0;
        if (x >= w) continue;
        let coverage = Math.abs(sum);
        if (coverage < 1e-4) continue;
        if (coverage > 1) coverage = 1;
        const a = coverage * opacity;
        const p = (y * w + x) * 4;
        const keep = 1 - a;
        px[p] = r * a + px[p] * keep;
        px[p + 1] = g * a + px[p + 1] * keep;
        px[p + 2] = b * a + px[p + 2] * keep;
        px[p + 3] = a + px[p + 3] * keep;
      }
    }
  }

  // Straight (not premultiplied) 8-bit RGBA.
  rgba() {
    const out = new Uint8Array(this.width * this.height * 4);
    const px = this.pixels;
    for (let i = 0; i < out.length; i += 4) {
      const a = px[i + 3];
      if (a <= 0) continue;
      out[i] = Math.round(Math.min(1, px[i] / a) * 255);
      out[i + 1] = Math.round(Math.min(1, px[i + 1] / a) * 255);
      out[i + 2] = Math.round(Math.min(1, px[i + 2] / a) * 255);
      out[i + 3] = Math.round(Math.min(1, a) * 255);
    }
    return out;
  }
}

// Records fills as SVG path elements (for icon.svg).
export class SvgDrawing extends Drawing {
  constructor() {
    super();
    this.elements = [];
  }
  fill(shape, color, opacity = 1) {
    const contours = this.placed(shape);
    const number = (v) => String(Math.round(v * 10) / 10);
    const data = (c) =>
      c.cmds
        .map((cmd) => (cmd[0] === "Z" ? "Z" : cmd[0] + cmd.slice(1).map(number).join(" ")))
        .join("");
    const attrs = `fill="${color}"${opacity < 1 ? ` fill-opacity="${opacity}"` : ""}`;
    if (contours.some((c) => c.hole)) {
      // Holes never overlap each other or the edge of their outline here.
      this.elements.push(`<path fill-rule="evenodd" ${attrs} d="${contours.map(data).join("")}"/>`);
    } else {
      for (const c of contours) this.elements.push(`<path ${attrs} d="${data(c)}"/>`);
    }
  }
  svg(viewBox, displaySize) {
    return (
      `<svg xmlns="http://www.w3.org/2000/svg" width="${displaySize}" height="${displaySize}" ` +
      `viewBox="0 0 ${viewBox} ${viewBox}">\n` +
      this.elements.join("\n") +
      "\n</svg>\n"
    );
  }
}
