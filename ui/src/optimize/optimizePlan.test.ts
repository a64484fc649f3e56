// @vitest-environment jsdom
import { beforeEach, describe, expect, it, vi } from "vitest";
import type { DocumentState, OptimizeResult } from "../client/types";

vi.mock("../client/commands", () => ({ pdfOptimizeStart: vi.fn(async () => 1) }));
vi.mock("../client/shellOps", () => ({ saveDialog: vi.fn() }));
// The runner starts the job at once and hands its result over.
vi.mock("../tools", () => ({
  toolJobKey: (tab: string, kind: string) => `${tab}:${kind}`,
  runToolJob: vi.fn(async (_key: string, start: (onEvent: () => void) => Promise<number>, onDone: (r: unknown) => void) => {
    await start(() => undefined);
    onDone(doneResult);
  }),
}));

import * as client from "../client/commands";
import { saveDialog } from "../client/shellOps";
import { defaultTabView, useDocumentStore } from "../documents/documentStore";
import { runToolJob } from "../tools";
import { startOptimize } from "./OptimizePanel";
import { defaultOptimizeSettings, optimizeOptions, proposedOptimizedPath, savingPercent } from "./optimizePlan";

let doneResult: OptimizeResult;
const doc: DocumentState = {
  id: 3, name: "Report.PDF", path: "/home/me/Report.PDF", revision: 4, pageCount: 2, pageSizes: [[612, 792], [612, 792]],
  dirty: false, canUndo: false, canRedo: false, undoLabel: null, redoLabel: null, encrypted: false, fileSize: 1000,
};

describe("the proposed new file", () => {
  it.each([
    [{ path: "/home/me/Report.PDF", name: "Report.PDF" }, "/home/me/Report-compressed.pdf"],
    [{ path: "/home/me/notes.v2.pdf", name: "notes.v2.pdf" }, "/home/me/notes.v2-compressed.pdf"],
    [{ path: "/home/me/scan", name: "scan" }, "/home/me/scan-compressed.pdf"],
    [{ path: null, name: "Untitled.pdf" }, "Untitled-compressed.pdf"],
    [{ path: null, name: "Merged" }, "Merged-compressed.pdf"],
  ])("for %j is %s", (target, proposed) => {
    expect(proposedOptimizedPath(target, "compressed")).toBe(proposed);
  });
});

describe("the saving", () => {
  it.each([
    [1_000_000, 400_000, 60],
    [1_000_000, 1_000_000, 0],
    [1_000, 1_200, 0],
    [0, 0, 0],
    [3, 2, 33],
  ])("from %d to %d bytes is %d %%", (before, after, percent) => {
    expect(savingPercent(before, after)).toBe(percent);
  });
});

describe("the options sent", () => {
  it("carries resolution and quality only for the custom level", () => {
    expect(optimizeOptions(defaultOptimizeSettings, null)).toEqual({
      level: "balanced", images: true, fonts: true, dedupe: true, objectStreams: true, path: null,
    });
    expect(optimizeOptions({ ...defaultOptimizeSettings, level: "custom", dpi: 96, quality: 40, fonts: false }, "/x.pdf"))
      .toEqual({ level: "custom", dpi: 96, quality: 40, images: true, fonts: false, dedupe: true, objectStreams: true, path: "/x.pdf" });
  });
});

describe("a run", () => {
  beforeEach(() => {
    vi.clearAllMocks();
    useDocumentStore.setState({ tabs: [{ key: "3", doc, view: defaultTabView, bookmarks: [], nav: null }], toast: null });
    doneResult = { before: 1000, after: 600, images: 1, fonts: 0, merged: 0, removed: 0, path: null, state: null };
  });

  it.each([
    ["/home/me/small", "/home/me/small.pdf"],
    ["/home/me/small.Pdf", "/home/me/small.Pdf"],
  ])("into a new file writes the chosen %s as %s, the name the replace question was about", async (chosen, written) => {
    vi.mocked(saveDialog).mockResolvedValueOnce(chosen);
    const onDone = vi.fn();
    await startOptimize("3", defaultOptimizeSettings, "compressed", onDone);
    expect(saveDialog).toHaveBeenCalledWith({
      defaultPath: "/home/me/Report-compressed.pdf", filters: [{ name: "PDF", extensions: ["pdf"] }],
    });
    expect(runToolJob).toHaveBeenCalledWith("3:optimize", expect.any(Function), expect.any(Function), "optimize.failed");
    expect(client.pdfOptimizeStart).toHaveBeenCalledWith(3, expect.objectContaining({ path: written }), expect.any(Function));
    expect(onDone).toHaveBeenCalledWith(doneResult);
  });

  it("starts nothing when the save dialog is cancelled", async () => {
    vi.mocked(saveDialog).mockResolvedValueOnce(null);
    await startOptimize("3", defaultOptimizeSettings, "compressed", vi.fn());
    expect(runToolJob).not.toHaveBeenCalled();
  });

  it("in the document itself asks for no file and applies the new state", async () => {
    doneResult = { ...doneResult, state: { ...doc, revision: 5, dirty: true, canUndo: true, undoLabel: "optimize" } };
    await startOptimize("3", { ...defaultOptimizeSettings, target: "document" }, "compressed", vi.fn());
    expect(saveDialog).not.toHaveBeenCalled();
    expect(client.pdfOptimizeStart).toHaveBeenCalledWith(3, expect.objectContaining({ path: null }), expect.any(Function));
    expect(useDocumentStore.getState().tabs[0].doc).toMatchObject({ revision: 5, dirty: true, undoLabel: "optimize" });
  });
});
