// @vitest-environment jsdom
import { describe, expect, it } from "vitest";
import { engineText } from "./SettingsDialog";

describe("the PDF engine row", () => {
  it.each([
    ["chromium/6996", "PDFium 6996"],
    ["PDFium, official build for linux-x64", "PDFium, official build for linux-x64"],
    ["", "PDFium"],
    [null, "PDFium"],
  ])("shows %j as %j, naming the engine once", (version, shown) => {
    expect(engineText(version)).toBe(shown);
  });
});
