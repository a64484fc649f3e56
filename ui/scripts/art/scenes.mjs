// The sixteen illustration scenes of the empty states. Each is drawn on a
// 480 × 400 canvas at a moment t of its loop (0 ≤ t < 1); every motion is
// periodic in t so that the animation loops without a jump.

import { arc, circle, ellipse, hole, path, polygon, polyline, roundRect, segment } from "./raster.mjs";

export const WIDTH = 480;
export const HEIGHT = 400;

// Colours of the two themes, from the interface's style tokens.
export const PALETTES = {
  light: {
    matte: "#f5f5f5",
    backdrop: "#e7efff",
    backdrop2: "#d3e2ff",
    shadow: "#c9d3e6",
    paper: "#ffffff",
    paperEdge: "#dfe4ee",
    line: "#d9dee8",
    lineStrong: "#b6bfcf",
    ink: "#48484a",
    accent: "#0a66ff",
    accentSoft: "#8fb5ff",
    accentPale: "#cfe0ff",
    amber: "#ff9500",
    amberSoft: "#ffd08a",
    green: "#2fb457",
    greenSoft: "#bfecc9",
    red: "#ff5a4e",
    redSoft: "#ffd0cc",
    violet: "#7c5cff",
    violetSoft: "#d9d0ff",
  },
  dark: {
    matte: "#1f1f21",
    backdrop: "#1c2840",
    backdrop2: "#243659",
    shadow: "#111318",
    paper: "#3a3a3f",
    paperEdge: "#2c2c30",
    line: "#56565d",
    lineStrong: "#707078",
    ink: "#d1d1d6",
    accent: "#4d94ff",
    accentSoft: "#3468b8",
    accentPale: "#2a4270",
    amber: "#ffb340",
    amberSoft: "#c98b3c",
    green: "#30d158",
    greenSoft: "#1f5531",
    red: "#ff6961",
    redSoft: "#6b2f2c",
    violet: "#a18cff",
    violetSoft: "#3f3670",
  },
};

const TAU = Math.PI * 2;
const wave = (t, phase = 0) => Math.sin(TAU * (t + phase));
// 0 → 1 → 0 over the loop, smooth at both ends.
const pulse = (t, phase = 0) => 0.5 - 0.5 * Math.cos(TAU * (t + phase));

// The round backdrop and its dots. Everything that moves stays inside the
// circle: the animated images can only clear pixels over an opaque ground.
function backdrop(g, p) {
  g.fill(circle(240, 200, 160), p.backdrop);
  g.fill(circle(80, 108, 10), p.accentSoft, 0.8);
  g.fill(circle(404, 88, 6), p.amber, 0.9);
  g.fill(circle(414, 304, 11), p.backdrop2);
  sparkle(g, 96, 300, 9, p.accentSoft);
}

function groundShadow(g, p, cx = 240, width = 120) {
  g.fill(ellipse(cx, 336, width, 12), p.shadow, 0.55);
}

function sparkle(g, x, y, r, color) {
  const k = r * 0.22;
  g.fill(polygon([[x, y - r], [x + k, y - k], [x + r, y], [x + k, y + k], [x, y + r], [x - k, y + k], [x - r, y], [x - k, y - k]]), color);
}

// A sheet of paper with a folded corner and text lines.
function page(g, p, x, y, w, h, { lines = 5, fold = 28, title = true } = {}) {
  g.fill(roundRect(x + 4, y + 6, w, h, 12), p.shadow, 0.6);
  g.fill(path([["M", x + 12, y], ["L", x + w - fold, y], ["L", x + w, y + fold], ["L", x + w, y + h - 12],
    ["C", x + w, y + h - 5, x + w - 5, y + h, x + w - 12, y + h], ["L", x + 12, y + h],
    ["C", x + 5, y + h, x, y + h - 5, x, y + h - 12], ["L", x, y + 12], ["C", x, y + 5, x + 5, y, x + 12, y]]), p.paper);
  g.fill(polygon([[x + w - fold, y], [x + w, y + fold], [x + w - fold + 4, y + fold]]), p.paperEdge);
  let lineY = y + 34;
  if (title) {
    g.fill(roundRect(x + 22, lineY - 6, w * 0.42, 12, 6), p.accent);
    lineY += 28;
  }
  for (let i = 0; i < lines; i++) {
    const lw = (w - 44) * (i === lines - 1 ? 0.6 : i % 2 ? 0.88 : 1);
    g.fill(roundRect(x + 22, lineY - 4, lw, 8, 4), p.line);
    lineY += 22;
  }
}

function check(g, x, y, size, color, width) {
  g.fill(polyline([[x - size * 0.45, y], [x - size * 0.1, y + size * 0.35], [x + size * 0.5, y - size * 0.35]], width), color);
}

const scenes = {
  analytics(g, p, t) {
    backdrop(g, p);
    groundShadow(g, p);
    g.fill(roundRect(126, 96, 228, 210, 18), p.shadow, 0.6);
    g.fill(roundRect(122, 90, 228, 210, 18), p.paper);
    g.fill(roundRect(144, 112, 90, 10, 5), p.ink, 0.8);
    g.fill(roundRect(144, 132, 56, 8, 4), p.line);
    const bars = [0.45, 0.7, 0.55, 0.9];
    const colors = [p.accentSoft, p.accent, p.accentSoft, p.accent];
    bars.forEach((base, i) => {
      const h = 110 * (base + 0.12 * wave(t, i * 0.2));
      g.fill(roundRect(150 + i * 46, 282 - h, 30, h, 6), colors[i]);
    });
    g.fill(roundRect(140, 282, 192, 3, 1.5), p.line);
    // A trend badge.
    const lift = 4 * wave(t);
    g.fill(circle(328, 120 + lift, 26), p.green);
    g.fill(polyline([[316, 129 + lift], [326, 118 + lift], [333, 124 + lift], [342, 111 + lift]], 5), p.paper);
  },

  calendar(g, p, t) {
    backdrop(g, p);
    groundShadow(g, p);
    g.fill(roundRect(132, 106, 216, 212, 18), p.shadow, 0.6);
    g.fill(roundRect(128, 100, 216, 212, 18), p.paper);
    g.fill(path([["M", 146, 100], ["L", 326, 100], ["C", 336, 100, 344, 108, 344, 118], ["L", 344, 146], ["L", 128, 146],
      ["L", 128, 118], ["C", 128, 108, 136, 100, 146, 100]]), p.accent);
    for (const x of [178, 294]) {
      g.fill(roundRect(x - 6, 84, 12, 32, 6), p.ink);
    }
    const chosen = Math.floor(t * 4) % 4;
    const days = [[0, 0], [1, 1], [2, 1], [3, 2]];
    for (let row = 0; row < 3; row++) {
      for (let col = 0; col < 4; col++) {
        const x = 150 + col * 46;
        const y = 166 + row * 44;
        const on = days[chosen][0] === col && days[chosen][1] === row;
        g.fill(roundRect(x, y, 34, 30, 8), on ? p.amber : p.accentPale, on ? 1 : 0.7);
      }
    }
    const [cc, cr] = days[chosen];
    check(g, 167 + cc * 46, 181 + cr * 44, 18, p.paper, 5);
  },

  deploy(g, p, t) {
    backdrop(g, p);
    const lift = 8 * wave(t);
    // Clouds.
    for (const [x, y, r] of [[176, 300, 30], [214, 288, 38], [262, 292, 36], [300, 304, 28]]) g.fill(circle(x, y, r), p.paper);
    g.fill(roundRect(150, 300, 180, 30, 15), p.paper);
    g.save();
    g.translate(0, lift);
    // Flame.
    const flame = 1 + 0.25 * pulse(t * 2);
    g.fill(path([["M", 226, 246], ["C", 226, 266, 232, 274 + 12 * flame, 240, 284 + 14 * flame], ["C", 248, 274 + 12 * flame, 254, 266, 254, 246]]), p.amber);
    g.fill(path([["M", 233, 246], ["C", 233, 260, 236, 266 + 8 * flame, 240, 272 + 8 * flame], ["C", 244, 266 + 8 * flame, 247, 260, 247, 246]]), p.amberSoft);
    // Fins.
    g.fill(polygon([[214, 206], [192, 244], [194, 256], [218, 240]]), p.accent);
    g.fill(polygon([[266, 206], [288, 244], [286, 256], [262, 240]]), p.accent);
    // Body.
    g.fill(path([["M", 240, 84], ["C", 268, 108, 272, 150, 268, 246], ["L", 212, 246], ["C", 208, 150, 212, 108, 240, 84]]), p.paper);
    g.fill(path([["M", 240, 84], ["C", 252, 94, 260, 106, 264, 120], ["L", 216, 120], ["C", 220, 106, 228, 94, 240, 84]]), p.accent);
    g.fill(circle(240, 160, 17), p.accent);
    g.fill(circle(240, 160, 10), p.accentPale);
    g.restore();
    sparkle(g, 330, 150, 10 * (0.5 + 0.5 * pulse(t)), p.amber);
  },

  document(g, p, t) {
    backdrop(g, p);
    groundShadow(g, p);
    page(g, p, 156, 78, 168, 236, { lines: 6 });
    // The last line being written, with a pen at its end.
    const grow = pulse(t);
    const lineEnd = 178 + 30 + 70 * grow;
    g.fill(roundRect(178, 282, lineEnd - 178, 8, 4), p.accentSoft);
    g.save();
    g.rotate(-0.65, lineEnd, 286);
    g.fill(roundRect(lineEnd - 2, 278, 72, 16, 4), p.amber);
    g.fill(roundRect(lineEnd + 56, 278, 16, 16, 4), p.red);
    g.fill(polygon([[lineEnd - 2, 278], [lineEnd - 2, 294], [lineEnd - 14, 286]]), p.amberSoft);
    g.fill(polygon([[lineEnd - 9, 283], [lineEnd - 9, 289], [lineEnd - 14, 286]]), p.ink);
    g.restore();
  },

  favorites(g, p, t) {
    backdrop(g, p);
    groundShadow(g, p);
    // A bookmark ribbon behind the star.
    g.fill(path([["M", 196, 84], ["L", 284, 84], ["C", 292, 84, 296, 88, 296, 96], ["L", 296, 306], ["L", 240, 270], ["L", 184, 306], ["L", 184, 96], ["C", 184, 88, 188, 84, 196, 84]]), p.accent);
    const s = 1 + 0.08 * wave(t);
    const star = [];
    for (let i = 0; i < 10; i++) {
      const a = -Math.PI / 2 + (i * Math.PI) / 5;
      const r = (i % 2 ? 24 : 54) * s;
      star.push([240 + r * Math.cos(a), 178 + r * Math.sin(a)]);
    }
    g.fill(polygon(star), p.amber);
    sparkle(g, 330, 130, 14 * (0.4 + 0.6 * pulse(t)), p.amber);
    sparkle(g, 150, 150, 10 * (0.4 + 0.6 * pulse(t, 0.5)), p.amberSoft);
  },

  files(g, p, t) {
    backdrop(g, p);
    groundShadow(g, p, 240, 130);
    // Folder back with its tab.
    g.fill(path([["M", 134, 130], ["C", 134, 120, 140, 114, 150, 114], ["L", 206, 114], ["L", 224, 134], ["L", 330, 134],
      ["C", 340, 134, 346, 140, 346, 150], ["L", 340, 300], ["L", 140, 300]]), p.accent);
    // Papers rising out of the folder.
    const rise = 10 * wave(t);
    const rise2 = 10 * wave(t, 0.3);
    g.save();
    g.translate(0, rise2);
    g.rotate(-0.08, 200, 200);
    g.fill(roundRect(170, 120, 120, 150, 10), p.paperEdge);
    g.restore();
    g.save();
    g.translate(0, rise);
    g.fill(roundRect(186, 110, 124, 160, 10), p.paper);
    for (let i = 0; i < 4; i++) g.fill(roundRect(204, 134 + i * 20, i === 3 ? 52 : 88, 8, 4), i === 0 ? p.accentSoft : p.line);
    g.restore();
    // Folder front.
    g.fill(path([["M", 126, 184], ["C", 124, 174, 130, 168, 140, 168], ["L", 340, 168], ["C", 350, 168, 356, 174, 354, 184],
      ["L", 342, 300], ["C", 341, 308, 336, 314, 326, 314], ["L", 154, 314], ["C", 144, 314, 139, 308, 138, 300]]), p.accentSoft);
    g.fill(roundRect(214, 222, 52, 10, 5), p.paper, 0.8);
  },

  inbox(g, p, t) {
    backdrop(g, p);
    groundShadow(g, p, 240, 128);
    // The tray's back.
    g.fill(roundRect(130, 196, 220, 116, 18), p.accentSoft);
    // An envelope dropping in.
    const fall = 16 * pulse(t);
    g.save();
    g.translate(0, fall);
    g.rotate(0.06 * wave(t), 240, 170);
    g.fill(roundRect(176, 104, 128, 88, 10), p.paper);
    g.fill(polyline([[182, 112], [240, 156], [298, 112]], 7), p.paperEdge);
    g.fill(circle(286, 122, 9), p.red);
    g.restore();
    // The tray's front with its slot.
    g.fill(path([["M", 130, 230], ["L", 184, 230], ["C", 192, 230, 196, 236, 198, 242], ["C", 202, 254, 212, 260, 224, 260],
      ["L", 256, 260], ["C", 268, 260, 278, 254, 282, 242], ["C", 284, 236, 288, 230, 296, 230], ["L", 350, 230], ["L", 350, 294],
      ["C", 350, 304, 342, 312, 332, 312], ["L", 148, 312], ["C", 138, 312, 130, 304, 130, 294]]), p.accent);
  },

  links(g, p, t) {
    backdrop(g, p);
    groundShadow(g, p, 240, 100);
    const gap = 10 * pulse(t);
    const link = (cx, cy, color) => {
      g.save();
      g.rotate(-Math.PI / 4, cx, cy);
      g.fill([roundRect(cx - 62, cy - 30, 124, 60, 30), hole(roundRect(cx - 44, cy - 13, 88, 26, 13))], color);
      g.restore();
    };
    link(206 - gap, 226 + gap, p.accent);
    link(274 + gap, 158 - gap, p.accentSoft);
    // The small bar that joins them while they are together.
    g.fill(segment(226 - gap * 0.5, 206 + gap * 0.5, 254 + gap * 0.5, 178 - gap * 0.5, 12), p.amber, 1 - pulse(t) * 0.8);
    sparkle(g, 330, 250, 10 * (0.5 + 0.5 * pulse(t, 0.5)), p.amber);
  },

  media(g, p, t) {
    backdrop(g, p);
    groundShadow(g, p);
    g.fill(roundRect(124, 104, 232, 180, 18), p.shadow, 0.6);
    g.fill(roundRect(120, 98, 232, 180, 18), p.paper);
    g.fill(roundRect(136, 114, 200, 148, 10), p.accentPale);
    g.fill(circle(300, 150, 16 + 2 * wave(t)), p.amber);
    g.fill(polygon([[136, 262], [196, 178], [248, 262]]), p.accent);
    g.fill(polygon([[206, 262], [262, 196], [336, 262]]), p.accentSoft);
    // The play button.
    const s = 1 + 0.08 * pulse(t);
    g.save();
    g.translate(330, 264);
    g.scale(s);
    g.fill(circle(0, 0, 34), p.red);
    g.fill(polygon([[-10, -16], [18, 0], [-10, 16]]), p.paper);
    g.restore();
  },

  notifications(g, p, t) {
    backdrop(g, p);
    groundShadow(g, p, 240, 90);
    const swing = 0.16 * wave(t);
    g.save();
    g.rotate(swing, 240, 96);
    g.fill(circle(240, 96, 12), p.amber);
    g.fill(path([["M", 240, 104], ["C", 194, 104, 178, 140, 178, 184], ["L", 178, 236], ["L", 160, 262], ["L", 320, 262],
      ["L", 302, 236], ["L", 302, 184], ["C", 302, 140, 286, 104, 240, 104]]), p.amber);
    g.fill(roundRect(160, 256, 160, 14, 7), p.amber);
    g.fill(circle(240 + 10 * swing, 286, 17), p.amberSoft);
    g.fill(roundRect(204, 140, 12, 60, 6), p.paper, 0.5);
    g.restore();
    // The badge.
    const s = 1 + 0.12 * pulse(t * 2);
    g.fill(circle(304, 122, 24 * s), p.red);
    g.fill(roundRect(300, 110, 8, 24, 3), p.paper);
    for (const [a0, a1, r] of [[-0.5, 0.5, 124], [-0.5, 0.5, 108]]) {
      g.fill(arc(240, 180, r, Math.PI + a0, Math.PI + a1, 6), p.accentSoft, 0.5 + 0.5 * pulse(t));
      g.fill(arc(240, 180, r, a0, a1, 6), p.accentSoft, 0.5 + 0.5 * pulse(t));
    }
  },

  payments(g, p, t) {
    backdrop(g, p);
    groundShadow(g, p, 240, 130);
    g.save();
    g.rotate(-0.12, 220, 200);
    g.fill(roundRect(114, 130, 232, 148, 18), p.shadow, 0.6);
    g.fill(roundRect(110, 124, 232, 148, 18), p.accent);
    g.fill(roundRect(110, 152, 232, 26, 0), p.ink, 0.75);
    g.fill(roundRect(132, 196, 40, 30, 6), p.amberSoft);
    g.fill(roundRect(132, 240, 120, 10, 5), p.paper, 0.7);
    g.fill(roundRect(262, 240, 56, 10, 5), p.paper, 0.7);
    g.restore();
    // A coin bouncing beside the card.
    const bounce = 18 * Math.abs(Math.sin(Math.PI * t));
    const squash = 1 - 0.5 * Math.abs(Math.cos(TAU * t));
    g.fill(ellipse(318, 252 - bounce, 36 * squash + 4, 36), p.amber);
    g.fill(ellipse(318, 252 - bounce, 25 * squash + 2, 25), p.amberSoft);
  },

  people(g, p, t) {
    backdrop(g, p);
    groundShadow(g, p, 240, 130);
    const person = (x, color, soft) => {
      g.fill(path([["M", x - 62, 318], ["C", x - 62, 262, x - 36, 236, x, 236], ["C", x + 36, 236, x + 62, 262, x + 62, 318]]), color);
      g.fill(circle(x, 192, 38), soft);
    };
    person(290, p.amber, p.amberSoft);
    person(192, p.accent, p.accentSoft);
    // A speech bubble with typing dots.
    g.fill(roundRect(268, 92, 104, 56, 26), p.paper);
    g.fill(polygon([[290, 140], [284, 164], [308, 146]]), p.paper);
    for (let i = 0; i < 3; i++) {
      const up = 6 * pulse(t, -i * 0.18);
      g.fill(circle(298 + i * 22, 120 - up, 7), i === 1 ? p.accent : p.accentSoft);
    }
  },

  projects(g, p, t) {
    backdrop(g, p);
    groundShadow(g, p, 240, 140);
    g.fill(roundRect(106, 96, 268, 222, 18), p.shadow, 0.6);
    g.fill(roundRect(102, 90, 268, 222, 18), p.paper);
    const colors = [p.accent, p.amber, p.green];
    for (let col = 0; col < 3; col++) {
      const x = 118 + col * 84;
      g.fill(roundRect(x, 106, 72, 190, 10), p.backdrop, 0.8);
      g.fill(roundRect(x + 10, 118, 36, 8, 4), colors[col]);
      const cards = [2, 1, 2][col];
      for (let i = 0; i < cards; i++) {
        g.fill(roundRect(x + 8, 138 + i * 50, 56, 40, 8), p.paper);
        g.fill(roundRect(x + 16, 150 + i * 50, 36, 6, 3), p.line);
        g.fill(roundRect(x + 16, 162 + i * 50, 24, 6, 3), p.line);
      }
    }
    // A card carried from the first column to the second and back.
    const move = pulse(t);
    const x = 126 + 84 * move;
    const y = 238 - 24 * Math.sin(Math.PI * move);
    g.save();
    g.rotate(0.12 * Math.sin(Math.PI * move), x + 28, y + 20);
    g.fill(roundRect(x + 3, y + 5, 56, 40, 8), p.shadow, 0.7);
    g.fill(roundRect(x, y, 56, 40, 8), p.paper);
    g.fill(roundRect(x + 8, y + 12, 36, 6, 3), p.accent);
    g.fill(roundRect(x + 8, y + 24, 24, 6, 3), p.line);
    g.restore();
  },

  search(g, p, t) {
    backdrop(g, p);
    groundShadow(g, p);
    page(g, p, 150, 80, 170, 232, { lines: 7 });
    const cx = 256 + 24 * Math.cos(TAU * t);
    const cy = 184 + 16 * Math.sin(TAU * t);
    g.fill(circle(cx, cy, 44), p.accentPale, 0.55);
    g.fill(segment(cx + 44, cy + 44, cx + 76, cy + 76, 22), p.ink);
    g.fill(segment(cx + 34, cy + 34, cx + 48, cy + 48, 14), p.lineStrong);
    g.fill([circle(cx, cy, 54), hole(circle(cx, cy, 43))], p.accent);
    g.fill(arc(cx, cy, 30, Math.PI * 1.1, Math.PI * 1.45, 7), p.paper, 0.9);
  },

  tasks(g, p, t) {
    backdrop(g, p);
    groundShadow(g, p);
    g.fill(roundRect(136, 86, 208, 236, 18), p.shadow, 0.6);
    g.fill(roundRect(132, 80, 208, 236, 18), p.paper);
    g.fill(roundRect(196, 70, 80, 26, 10), p.accent);
    // Three rows tick themselves off one after another, then start again.
    const done = Math.floor(t * 4);
    for (let i = 0; i < 3; i++) {
      const y = 134 + i * 56;
      const checked = i < done;
      g.fill(roundRect(152, y - 16, 32, 32, 9), checked ? p.green : p.greenSoft, checked ? 1 : 0.6);
      if (checked) check(g, 168, y, 18, p.paper, 5);
      g.fill(roundRect(198, y - 10, 118, 8, 4), checked ? p.line : p.lineStrong);
      g.fill(roundRect(198, y + 4, 70, 8, 4), p.line);
    }
  },

  trash(g, p, t) {
    backdrop(g, p);
    groundShadow(g, p, 240, 100);
    // A crumpled sheet falling in.
    const fall = pulse(t);
    g.save();
    g.translate(0, -36 + 100 * fall);
    g.rotate(Math.PI * fall, 250, 100);
    g.fill(polygon([[232, 84], [254, 78], [270, 92], [266, 114], [246, 122], [230, 108]]), p.paper);
    g.fill(polyline([[240, 92], [256, 102], [246, 112]], 4), p.line);
    g.restore();
    // The bin, in front.
    g.fill(path([["M", 176, 156], ["L", 304, 156], ["L", 290, 310], ["C", 289, 318, 284, 322, 276, 322], ["L", 204, 322],
      ["C", 196, 322, 191, 318, 190, 310]]), p.red);
    for (const x of [214, 240, 266]) g.fill(roundRect(x - 5, 186, 10, 108, 5), p.redSoft, 0.85);
    // The lid tilts open while the sheet falls.
    g.save();
    g.rotate(-0.5 * (1 - fall), 170, 150);
    g.fill(roundRect(164, 138, 152, 18, 8), p.red);
    g.fill(roundRect(216, 124, 48, 18, 8), p.red);
    g.restore();
  },
};

export const SCENE_NAMES = Object.keys(scenes).sort();

export function drawScene(g, name, theme, t) {
  scenes[name](g, PALETTES[theme], t);
}
