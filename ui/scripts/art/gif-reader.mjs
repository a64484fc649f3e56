// A GIF reader for checking the writer: returns every frame composed onto
// the canvas as palette indices (-1 where nothing is drawn), honouring frame
// rectangles, transparency and the "leave" and "clear" disposals.

function lzwDecode(data, minCodeSize, expected) {
  const clear = 1 << minCodeSize;
  const end = clear + 1;
  const out = [];
  let codeSize = minCodeSize + 1;
  let dictionary = [];
  const reset = () => {
    dictionary = [];
    for (let i = 0; i < clear; i++) dictionary.push([i]);
    dictionary.push(null, null);
    codeSize = minCodeSize + 1;
  };
  reset();
  let previous = null;
  let bitPos = 0;
  const totalBits = data.length * 8;
  while (bitPos + codeSize <= totalBits) {
    let code = 0;
    for (let b = 0; b < codeSize; b++, bitPos++) code |= ((data[bitPos >> 3] >> (bitPos & 7)) & 1) << b;
    if (code === clear) {
      reset();
      previous = null;
      continue;
    }
    if (code === end) break;
    let entry;
    if (code < dictionary.length) entry = dictionary[code];
    else if (code === dictionary.length && previous) entry = [...previous, previous[0]];
    else throw new Error(`bad LZW code ${code}`);
    out.push(...entry);
    if (previous && dictionary.length < 4096) dictionary.push([...previous, entry[0]]);
    if (dictionary.length === 1 << codeSize && codeSize < 12) codeSize++;
    previous = entry;
  }
  if (out.length !== expected) throw new Error(`LZW gave ${out.length} pixels, expected ${expected}`);
  return out;
}

export function readGif(bytes) {
  const text = (at, n) => Buffer.from(bytes.subarray(at, at + n)).toString("latin1");
  if (text(0, 6) !== "GIF89a") throw new Error("not a GIF89a file");
  const width = bytes[6] | (bytes[7] << 8);
  const height = bytes[8] | (bytes[9] << 8);
  const flags = bytes[10];
  let at = 13;
  const palette = [];
  if (flags & 0x80) {
    const size = 2 << (flags & 7);
    for (let i = 0; i < size; i++) palette.push((bytes[at + i * 3] << 16) | (bytes[at + i * 3 + 1] << 8) | bytes[at + i * 3 + 2]);
    at += size * 3;
  }
  const readBlocks = () => {
    const parts = [];
    while (bytes[at] !== 0) {
      parts.push(bytes.subarray(at + 1, at + 1 + bytes[at]));
      at += 1 + bytes[at];
    }
    at++;
    return Buffer.concat(parts);
  };
  const canvas = new Int16Array(width * height).fill(-1);
  const frames = [];
  let loops = null;
  let control = { disposal: 0, delay: 0, transparent: -1 };
  for (;;) {
    const kind = bytes[at++];
    if (kind === 0x3b) break;
    if (kind === 0x21) {
      const label = bytes[at++];
      if (label === 0xf9) {
        const packed = bytes[at + 1];
        control = {
          disposal: (packed >> 2) & 7,
          delay: bytes[at + 2] | (bytes[at + 3] << 8),
          transparent: packed & 1 ? bytes[at + 4] : -1,
        };
        at += 1 + bytes[at];
        readBlocks();
      } else if (label === 0xff && text(at + 1, 11) === "NETSCAPE2.0") {
        at += 12;
        const data = readBlocks();
        loops = data[1] | (data[2] << 8);
      } else {
        readBlocks();
      }
      continue;
    }
    if (kind !== 0x2c) throw new Error(`unexpected block ${kind} at ${at - 1}`);
    const x = bytes[at] | (bytes[at + 1] << 8);
    const y = bytes[at + 2] | (bytes[at + 3] << 8);
    const w = bytes[at + 4] | (bytes[at + 5] << 8);
    const h = bytes[at + 6] | (bytes[at + 7] << 8);
    if (bytes[at + 8] & 0x80) throw new Error("local colour tables are not expected");
    at += 9;
    const minCodeSize = bytes[at++];
    const indices = lzwDecode(readBlocks(), minCodeSize, w * h);
    for (let row = 0; row < h; row++) {
      for (let col = 0; col < w; col++) {
        const index = indices[row * w + col];
        if (index !== control.transparent) canvas[(y + row) * width + x + col] = index;
      }
    }
    frames.push({ pixels: Int16Array.from(canvas), delay: control.delay, disposal: control.disposal });
    if (control.disposal === 2) {
      for (let row = 0; row < h; row++) canvas.fill(-1, (y + row) * width + x, (y + row) * width + x + w);
    }
  }
  return { width, height, palette, frames, loops };
}
