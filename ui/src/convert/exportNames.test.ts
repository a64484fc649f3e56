// @vitest-environment jsdom
import { describe, expect, it } from "vitest";
import { exportBaseName, exportedCount } from "./exportNames";
import { proposedPdfPath } from "./imagesToPdf";

describe("export names", () => {
  it.each([
    [{ path: "/home/a/report.PDF", name: "report.PDF" }, "/home/a/report"],
    [{ path: "/home/a/notes.final.pdf", name: "notes.final.pdf" }, "/home/a/notes.final"],
    [{ path: "/home/a/scan", name: "scan" }, "/home/a/scan"],
    [{ path: null, name: "scan.pdf" }, "scan"],
  ])("%j proposes %s", (doc, base) => {
    expect(exportBaseName(doc)).toBe(base);
  });

  it("counts a Markdown export as one file and image exports file by file", () => {
    expect(exportedCount("md", ["/x/n_images/p1.png", "/x/n_images/p2.png", "/x/n.md"])).toBe(1);
    expect(exportedCount("png", ["/x/r-1.png", "/x/r-2.png", "/x/r-3.png"])).toBe(3);
  });

  it.each([
    ["/pics/holiday.jpeg", "/pics/holiday.pdf"],
    ["/pics/v1.2/scan", "/pics/v1.2/scan.pdf"],
    ["/pics/a.b.png", "/pics/a.b.pdf"],
  ])("images from %s propose %s", (image, pdf) => {
    expect(proposedPdfPath(image)).toBe(pdf);
  });
});
