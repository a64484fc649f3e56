// The artwork's image writers, read back by independent readers: the GIF
// reader beside this file and zlib for PNG.

import assert from "node:assert/strict";
import { test } from "node:test";
import { inflateSync } from "node:zlib";

import { encodeGif } from "./gif.mjs";
import { readGif } from "./gif-reader.mjs";
import { crc32, encodePng } from "./png.mjs";
import { Canvas, circle, hole, roundRect } from "./raster.mjs";

// A deterministic pseudo-random source.
function random(seed) {
  let state = seed >>> 0;
  return () => {
    state = (Math.imul(state, 1664525) + 1013904223) >>> 0;
    return state / 2 ** 32;
  };
}

function solidFrame(width, height, colorAt) {
  const rgba = new Uint8Array(width * height * 4);
  for (let y = 0; y < height; y++) {
    for (let x = 0; x < width; x++) {
      const color = colorAt(x, y);
      const i = (y * width + x) * 4;
      if (color === null) continue;
      rgba.set([(color >> 16) & 255, (color >> 8) & 255, color & 255, 255], i);
    }
  }
  return rgba;
}

function expectFramesEqual(decoded, frames, width) {
  assert.equal(decoded.frames.length, frames.length);
  decoded.frames.forEach((frame, f) => {
    for (let i = 0; i < frame.pixels.length; i++) {
      const index = frame.pixels[i];
      const shown = index < 0 || index === 255 ? null : decoded.palette[index];
      const rgba = frames[f];
      const expected = rgba[i * 4 + 3] < 128 ? null : (rgba[i * 4] << 16) | (rgba[i * 4 + 1] << 8) | rgba[i * 4 + 2];
      if (shown !== expected) {
        assert.fail(`frame ${f} pixel (${i % width}, ${Math.floor(i / width)}): ${shown} instead of ${expected}`);
      }
    }
  });
}

test("GIF frames read back exactly, as changed rectangles or as whole frames", () => {
  const width = 37;
  const height = 23;
  const cases = [
    {
      name: "a block moving over an opaque ground: changed rectangles",
      frames: [0, 1, 2, 3].map((f) =>
        solidFrame(width, height, (x, y) => (x >= 5 + f * 4 && x < 12 + f * 4 && y > 4 && y < 15 ? 0xff9500 : 0x0a66ff)),
      ),
      disposal: 1,
    },
    {
      name: "a block moving over a transparent ground: whole frames",
      frames: [0, 1, 2].map((f) => solidFrame(width, height, (x, y) => (x >= f * 6 && x < 8 + f * 6 && y > 3 ? 0x123456 : null))),
      disposal: 2,
    },
    {
      name: "identical frames",
      frames: [0, 1].map(() => solidFrame(width, height, (x) => (x % 3 ? 0xffffff : 0))),
      disposal: 1,
    },
  ];
  for (const c of cases) {
    const gif = encodeGif(width, height, c.frames, { delayMs: 120, matte: [245, 245, 245] });
    const decoded = readGif(gif);
    assert.equal(decoded.loops, 0, c.name);
    assert.deepEqual(decoded.frames.map((f) => [f.delay, f.disposal]), c.frames.map(() => [12, c.disposal]), c.name);
    expectFramesEqual(decoded, c.frames, width);
  }
});

test("GIF noise that overflows the code table and the palette reads back close", () => {
  // Thousands of colours force the palette down to 255 entries; noise fills
  // the 4,096-code table many times over.
  const width = 160;
  const height = 120;
  const next = random(7);
  const frames = [0, 1].map(() => solidFrame(width, height, () => Math.floor(next() * 0xffffff)));
  const decoded = readGif(encodeGif(width, height, frames, { delayMs: 100, matte: [0, 0, 0] }));
  assert.ok(decoded.palette.length === 256);
  let error = 0;
  decoded.frames.forEach((frame, f) => {
    for (let i = 0; i < frame.pixels.length; i++) {
      const color = decoded.palette[frame.pixels[i]];
      for (let ch = 0; ch < 3; ch++) error += Math.abs(((color >> (16 - ch * 8)) & 255) - frames[f][i * 4 + ch]);
    }
  });
  // Mean error per channel well under the spread of uniform noise (≈ 64).
  assert.ok(error / (width * height * 2 * 3) < 40, `mean error ${error / (width * height * 6)}`);
});

test("GIF edges below half opacity turn transparent, the rest lies over the matte", () => {
  const rgba = new Uint8Array([255, 0, 0, 255, 255, 0, 0, 127, 255, 0, 0, 128, 0, 0, 0, 0]);
  const decoded = readGif(encodeGif(4, 1, [rgba], { delayMs: 100, matte: [0, 0, 255] }));
  const shown = [...decoded.frames[0].pixels].map((i) => (i < 0 || i === 255 ? null : decoded.palette[i]));
  assert.deepEqual(shown, [0xff0000, null, (128 << 16) | 127, null]);
});

function readPng(bytes) {
  assert.deepEqual([...bytes.subarray(0, 8)], [0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]);
  let at = 8;
  let width = 0;
  let height = 0;
  const data = [];
  while (at < bytes.length) {
    const length = bytes.readUInt32BE(at);
    const type = bytes.toString("latin1", at + 4, at + 8);
    const body = bytes.subarray(at + 8, at + 8 + length);
    assert.equal(bytes.readUInt32BE(at + 8 + length), (crc32(bytes.subarray(at + 4, at + 8 + length)) ^ 0xffffffff) >>> 0, type);
    if (type === "IHDR") [width, height] = [body.readUInt32BE(0), body.readUInt32BE(4)];
    if (type === "IDAT") data.push(body);
    at += 12 + length;
  }
  const raw = inflateSync(Buffer.concat(data));
  const stride = width * 4;
  const out = new Uint8Array(stride * height);
  for (let y = 0; y < height; y++) {
    const type = raw[y * (stride + 1)];
    for (let i = 0; i < stride; i++) {
      const left = i >= 4 ? out[y * stride + i - 4] : 0;
      const up = y > 0 ? out[(y - 1) * stride + i] : 0;
      const corner = i >= 4 && y > 0 ? out[(y - 1) * stride + i - 4] : 0;
      const p = left + up - corner;
      const [pa, pb, pc] = [Math.abs(p - left), Math.abs(p - up), Math.abs(p - corner)];
      const paeth = pa <= pb && pa <= pc ? left : pb <= pc ? up : corner;
      const predicted = [0, left, up, (left + up) >> 1, paeth][type];
      out[y * stride + i] = (raw[y * (stride + 1) + 1 + i] + predicted) & 255;
    }
  }
  return { width, height, rgba: out };
}

test("PNG of drawn shapes and of noise reads back pixel for pixel", () => {
  const canvas = new Canvas(61, 47);
  canvas.fill(roundRect(3, 4, 50, 30, 8), "#0a66ff");
  canvas.fill([circle(30, 30, 14), hole(circle(30, 30, 6))], "#ff9500", 0.7);
  const next = random(3);
  const noise = Uint8Array.from({ length: 13 * 9 * 4 }, () => Math.floor(next() * 256));
  for (const [width, height, rgba] of [[61, 47, canvas.rgba()], [13, 9, noise]]) {
    const read = readPng(encodePng(width, height, rgba));
    assert.deepEqual([read.width, read.height], [width, height]);
    assert.deepEqual(read.rgba, rgba);
  }
});

test("the rasteriser covers shapes by area: solid inside, cut out holes, smooth edges", () => {
  const canvas = new Canvas(40, 40);
  canvas.fill([circle(20, 20, 15), hole(circle(20, 20, 5))], "#ffffff");
  canvas.fill(roundRect(0.5, 0, 1, 40), "#ffffff");
  const alpha = (x, y) => canvas.rgba()[(y * 40 + x) * 4 + 3];
  assert.equal(alpha(20, 8), 255); // inside the ring
  assert.equal(alpha(20, 20), 0); // in the hole
  assert.equal(alpha(38, 38), 0); // outside
  assert.equal(alpha(0, 10), 128); // a column half covered
  assert.equal(alpha(1, 10), 128);
  // The ring's area, π (15² − 5²) ≈ 628.3 pixels, less what the flattened
  // outline cuts off its curves.
  let covered = 0;
  const rgba = canvas.rgba();
  for (let y = 0; y < 40; y++) for (let x = 3; x < 40; x++) covered += rgba[(y * 40 + x) * 4 + 3] / 255;
  assert.ok(Math.abs(covered - Math.PI * 200) < 6, `covered ${covered}`);
});
