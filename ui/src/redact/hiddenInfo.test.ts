import { describe, expect, it } from "vitest";
import { NOTHING_HIDDEN, presentCategories, sanitizeOptions } from "./hiddenInfo";

describe("hidden information", () => {
  it("lists metadata when set and the others when counted, in order", () => {
    expect(presentCategories({ metadata: true, attachments: 0, scripts: 2, annotationAuthors: 0, hiddenLayers: 1 })).toEqual([
      "metadata",
      "scripts",
      "hiddenLayers",
    ]);
    expect(presentCategories(NOTHING_HIDDEN)).toEqual([]);
    expect(presentCategories({ ...NOTHING_HIDDEN, metadata: true })).toEqual(["metadata"]);
  });

  it("chooses only present categories that stay switched on", () => {
    const info = { metadata: true, attachments: 1, scripts: 1, annotationAuthors: 0, hiddenLayers: 0 };
    expect(sanitizeOptions(info, new Set(["scripts", "hiddenLayers"]))).toEqual({
      metadata: true,
      attachments: true,
      scripts: false,
      annotationAuthors: false,
      hiddenLayers: false,
    });
  });
});
