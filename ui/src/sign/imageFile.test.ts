import { describe, expect, it } from "vitest";
import { dataUrlBytes, MAX_IMAGE_FILE_BYTES, refuseImageFile } from "./imageFile";

const PNG = [0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0, 0];
const JPEG = [0xff, 0xd8, 0xff, 0xe0];
const text = Array.from(new TextEncoder().encode("%PDF-1.7 not an image"));
const gif = Array.from(new TextEncoder().encode("GIF89a"));

describe("refuseImageFile", () => {
  it.each([
    ["a PNG", 1000, PNG, null],
    ["a JPEG", 1000, JPEG, null],
    ["a text file named .png", 1000, text, "notImage"],
    ["another image kind", 1000, gif, "notImage"],
    ["an empty file", 0, [], "notImage"],
    ["a PNG just within the limit", MAX_IMAGE_FILE_BYTES, PNG, null],
    ["a PNG above the limit", MAX_IMAGE_FILE_BYTES + 1, PNG, "tooLarge"],
  ])("%s", (_name, size, head, refusal) => {
    expect(refuseImageFile(size as number, head as number[])).toBe(refusal);
  });
});

describe("dataUrlBytes", () => {
  it.each([
    ["data:image/png;base64,AAAA", 3],
    ["data:image/png;base64,AAA=", 2],
    ["data:image/png;base64,AA==", 1],
    ["data:image/png;base64,", 0],
  ])("%s carries %i bytes", (url, bytes) => {
    expect(dataUrlBytes(url)).toBe(bytes);
  });
});
