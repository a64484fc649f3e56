// An animated GIF writer: one global palette of at most 255 colours chosen by
// median cut (each colour box represented by its most frequent colour, so
// flat fills stay exact), index 255 transparent, LZW-compressed frames that
// loop without end.
//
// Pixels below half opacity become transparent; the others are laid over the
// matte colour, the background the image is meant to be shown on, so their
// smoothed edges blend into it.

const TRANSPARENT = 255;

function matteFrame(rgba, matte) {
  const n = rgba.length / 4;
  const colors = new Int32Array(n);
  for (let i = 0; i < n; i++) {
    const a = rgba[i * 4 + 3] / 255;
    if (a < 0.5) {
      colors[i] = -1;
      continue;
    }
    const mix = (c, m) => Math.round(c * a + m * (1 - a));
    colors[i] = (mix(rgba[i * 4], matte[0]) << 16) | (mix(rgba[i * 4 + 1], matte[1]) << 8) | mix(rgba[i * 4 + 2], matte[2]);
  }
  return colors;
}

function medianCut(histogram, limit) {
  const entries = [...histogram.entries()].map(([color, count]) => ({
    c: [(color >> 16) & 255, (color >> 8) & 255, color & 255],
    color,
    count,
  }));
  let boxes = [entries];
  while (boxes.length < limit) {
    // Split the box with the most weighted spread along its widest channel.
    let chosen = -1;
    let chosenScore = 0;
    let chosenChannel = 0;
    boxes.forEach((box, index) => {
      if (box.length < 2) return;
      let total = 0;
      for (const e of box) total += e.count;
      for (let ch = 0; ch < 3; ch++) {
        let lo = 255;
        let hi = 0;
        for (const e of box) {
          lo = Math.min(lo, e.c[ch]);
          hi = Math.max(hi, e.c[ch]);
        }
        const score = (hi - lo) * Math.sqrt(total);
        if (score > chosenScore) {
          chosenScore = score;
          chosen = index;
          chosenChannel = ch;
        }
      }
    });
    if (chosen < 0) break;
    const box = boxes[chosen].sort((a, b) => a.c[chosenChannel] - b.c[chosenChannel]);
    let total = 0;
    for (const e of box) total += e.count;
    let seen = 0;
    let split = 1;
    for (; split < box.length - 1; split++) {
      seen += box[split - 1].count;
      if (seen >= total / 2) break;
    }
    boxes.splice(chosen, 1, box.slice(0, split), box.slice(split));
  }
  return boxes.map((box) => box.reduce((best, e) => (e.count > best.count ? e : best)).color);
}

function buildPalette(frames) {
  const histogram = new Map();
  for (const frame of frames) {
    for (const color of frame) if (color >= 0) histogram.set(color, (histogram.get(color) ?? 0) + 1);
  }
  const palette = histogram.size <= 255 ? [...histogram.keys()] : medianCut(histogram, 255);
  const lookup = new Map();
  for (const color of histogram.keys()) {
    let best = 0;
    let bestDistance = Infinity;
    const r = (color >> 16) & 255;
    const g = (color >> 8) & 255;
    const b = color & 255;
    palette.forEach((p, index) => {
      const dr = r - ((p >> 16) & 255);
      const dg = g - ((p >> 8) & 255);
      const db = b - (p & 255);
      const distance = 3 * dr * dr + 4 * dg * dg + 2 * db * db;
      if (distance < bestDistance) {
        bestDistance = distance;
        best = index;
      }
    });
    lookup.set(color, best);
  }
  return { palette, lookup };
}

// GIF's variable-width LZW: codes are written least significant bit first,
// starting one bit wider than the minimum code size; a full table (4,096
// codes) is answered with a clear code.
export function lzwEncode(indices, minCodeSize = 8) {
  const clear = 1 << minCodeSize;
  const end = clear + 1;
  const out = [];
  let bits = 0;
  let bitCount = 0;
  let codeSize = minCodeSize + 1;
  const write = (code) => {
    bits |= code << bitCount;
    bitCount += codeSize;
    while (bitCount >= 8) {
      out.push(bits & 255);
      bits >>>= 8;
      bitCount -= 8;
    }
  };
  let table = new Map();
  let next = end + 1;
  write(clear);
  if (indices.length === 0) {
    write(end);
  } else {
    let prefix = indices[0];
    for (let i = 1; i < indices.length; i++) {
      const k = indices[i];
      const key = (prefix << 8) | k;
      const known = table.get(key);
      if (known !== undefined) {
        prefix = known;
        continue;
      }
      write(prefix);
      if (next === 4096) {
        write(clear);
        table = new Map();
        next = end + 1;
        codeSize = minCodeSize + 1;
      } else {
        if (next >= 1 << codeSize) codeSize++;
        table.set(key, next++);
      }
      prefix = k;
    }
    write(prefix);
    write(end);
  }
  if (bitCount > 0) out.push(bits & 255);
  return Uint8Array.from(out);
}

function subBlocks(data) {
  const out = [];
  for (let i = 0; i < data.length; i += 255) {
    const piece = data.subarray(i, i + 255);
    out.push(piece.length, ...piece);
  }
  out.push(0);
  return out;
}

// frames: straight RGBA arrays of width × height; delay in milliseconds.
export function encodeGif(width, height, frames, { delayMs, matte }) {
  const colored = frames.map((f) => matteFrame(f, matte));
  const { palette, lookup } = buildPalette(colored);
  const indexed = colored.map((frame) => Uint8Array.from(frame, (c) => (c < 0 ? TRANSPARENT : lookup.get(c))));

  // Later frames carry only the rectangle that changed, with unchanged pixels
  // transparent, unless some pixel turns transparent: "leave in place" cannot
  // clear it, so then every frame is whole and cleared after it is shown.
  let deltas = true;
  for (let f = 1; f < indexed.length && deltas; f++) {
    const a = indexed[f - 1];
    const b = indexed[f];
    for (let i = 0; i < b.length; i++) {
      if (b[i] === TRANSPARENT && a[i] !== TRANSPARENT) {
        deltas = false;
        break;
      }
    }
  }

  const bytes = [];
  const u16 = (v) => bytes.push(v & 255, (v >> 8) & 255);
  bytes.push(...Buffer.from("GIF89a", "latin1"));
  u16(width);
  u16(height);
  bytes.push(0xf7, 0, 0); // global table of 256 entries
  for (let i = 0; i < 256; i++) {
    const c = palette[i] ?? 0;
    bytes.push((c >> 16) & 255, (c >> 8) & 255, c & 255);
  }
  // Loop without end.
  bytes.push(0x21, 0xff, 11, ...Buffer.from("NETSCAPE2.0", "latin1"), 3, 1, 0, 0, 0);

  const delay = Math.round(delayMs / 10);
  indexed.forEach((frame, f) => {
    let x0 = 0;
    let y0 = 0;
    let x1 = width - 1;
    let y1 = height - 1;
    let pixels = frame;
    if (deltas && f > 0) {
      const previous = indexed[f - 1];
      x0 = width;
      y0 = height;
      x1 = -1;
      y1 = -1;
      for (let y = 0; y < height; y++) {
        for (let x = 0; x < width; x++) {
          const i = y * width + x;
          if (frame[i] === previous[i]) continue;
          x0 = Math.min(x0, x);
          x1 = Math.max(x1, x);
          y0 = Math.min(y0, y);
          y1 = Math.max(y1, y);
        }
      }
      if (x1 < 0) x0 = y0 = x1 = y1 = 0; // nothing changed: one transparent pixel
      pixels = new Uint8Array((x1 - x0 + 1) * (y1 - y0 + 1));
      let at = 0;
      for (let y = y0; y <= y1; y++) {
        for (let x = x0; x <= x1; x++) {
          const i = y * width + x;
          pixels[at++] = frame[i] === previous[i] ? TRANSPARENT : frame[i];
        }
      }
    }
    const disposal = deltas ? 1 : 2;
    bytes.push(0x21, 0xf9, 4, (disposal << 2) | 1);
    u16(delay);
    bytes.push(TRANSPARENT, 0);
    bytes.push(0x2c);
    u16(x0);
    u16(y0);
    u16(x1 - x0 + 1);
    u16(y1 - y0 + 1);
    bytes.push(0);
    bytes.push(8);
    for (const byte of subBlocks(lzwEncode(pixels, 8))) bytes.push(byte);
  });
  bytes.push(0x3b);
  return Buffer.from(bytes);
}
