// @vitest-environment jsdom
import { describe, expect, it, vi } from "vitest";
import { cachedBitmap, forgetDocumentBitmaps, storeBitmap } from "../sidebar/bitmapCache";
import { cardKey, carryCardImages } from "./cardImage";

const fakeBitmap = (name: string) => ({ name, close: vi.fn() }) as unknown as ImageBitmap & { name: string };

describe("card images across a reorder", () => {
  it("moves each old page's image to its new place and releases nothing", () => {
    const images = [0, 1, 2, 3, 4].map((page) => fakeBitmap(`page ${page}`));
    images.forEach((image, page) => storeBitmap(cardKey(7, 3, page), image));
    carryCardImages(7, 3, 4, [2, 3, 0, 1, 4]);
    const shown = [0, 1, 2, 3, 4].map((index) => (cachedBitmap(cardKey(7, 4, index)) as unknown as { name: string }).name);
    expect(shown).toEqual(["page 2", "page 3", "page 0", "page 1", "page 4"]);
    expect(cachedBitmap(cardKey(7, 3, 0))).toBeUndefined();
    expect(images.every((image) => (image.close as ReturnType<typeof vi.fn>).mock.calls.length === 0)).toBe(true);
  });

  it("carries nothing when another change came in between", () => {
    storeBitmap(cardKey(8, 3, 0), fakeBitmap("page 0"));
    carryCardImages(8, 3, 5, [0]);
    expect(cachedBitmap(cardKey(8, 5, 0))).toBeUndefined();
    expect(cachedBitmap(cardKey(8, 3, 0))).toBeDefined();
  });

  it("releases a closed document's card images with its thumbnails", () => {
    const card = fakeBitmap("card");
    const other = fakeBitmap("other document");
    storeBitmap(cardKey(9, 1, 0), card);
    storeBitmap(cardKey(90, 1, 0), other);
    forgetDocumentBitmaps(9);
    expect(cachedBitmap(cardKey(9, 1, 0))).toBeUndefined();
    expect(card.close).toHaveBeenCalled();
    expect(cachedBitmap(cardKey(90, 1, 0))).toBe(other);
  });
});
