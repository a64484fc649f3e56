// @vitest-environment jsdom
import { beforeEach, describe, expect, it, vi } from "vitest";

vi.mock("../client/commands", () => ({
  pdfClose: vi.fn(async () => true),
  pdfSave: vi.fn(async (doc: number) => ({ ...docState(doc), dirty: false })),
  pdfSaveAs: vi.fn(async (doc: number, path: string) => ({ ...docState(doc), path, name: path.split("/").pop(), dirty: false })),
  libraryTouch: vi.fn(async () => 0),
  bookmarksToggle: vi.fn(async () => [3]),
}));
vi.mock("../client/shellOps", () => ({ saveDialog: vi.fn(), openDialog: vi.fn(async () => []) }));

import * as client from "../client/commands";
import { saveDialog } from "../client/shellOps";
import type { DocumentState } from "../client/types";
import { defaultTabView, useDocumentStore, withPdfExtension } from "./documentStore";

function docState(id: number, extra: Partial<DocumentState> = {}): DocumentState {
  return {
    id, name: `${id}.pdf`, path: `/tmp/${id}.pdf`, revision: 1, pageCount: 5, pageSizes: Array(5).fill([612, 792]),
    dirty: false, canUndo: false, canRedo: false, undoLabel: null, redoLabel: null, encrypted: false, fileSize: 1, ...extra,
  };
}

const tab = (doc: DocumentState) => ({ key: String(doc.id), doc, view: defaultTabView, bookmarks: [], nav: null });
const store = () => useDocumentStore.getState();
const settle = () => new Promise((resolve) => setTimeout(resolve, 0));

beforeEach(() => {
  vi.clearAllMocks();
  useDocumentStore.setState({ tabs: [], active: null, unsaved: null, busy: {}, toast: null });
});

describe("save as", () => {
  it.each([
    ["/home/me/report", "/home/me/report.pdf"],
    ["/home/me/report.PDF", "/home/me/report.PDF"],
    ["/home/me/report.pdf.txt", "/home/me/report.pdf.txt.pdf"],
  ])("writes %s as %s", async (chosen, written) => {
    useDocumentStore.setState({ tabs: [tab(docState(1, { path: null, name: "Untitled.pdf", dirty: true }))], active: "1" });
    vi.mocked(saveDialog).mockResolvedValueOnce(chosen);
    expect(await store().save("1")).toBe(true); // no path: save goes to save as
    expect(saveDialog).toHaveBeenCalledWith(expect.objectContaining({ defaultPath: "Untitled.pdf" }));
    expect(client.pdfSaveAs).toHaveBeenCalledWith(1, written);
    expect(client.libraryTouch).toHaveBeenCalledWith(written, expect.any(String), 5);
    expect(store().tabs[0]).toMatchObject({ key: "1", doc: { path: written, dirty: false } });
    expect(store().busy).toEqual({});
  });

  it("keeps the document dirty and says so when writing fails; a cancelled dialog writes nothing", async () => {
    useDocumentStore.setState({ tabs: [tab(docState(1, { dirty: true }))], active: "1" });
    vi.mocked(saveDialog).mockResolvedValueOnce(null);
    expect(await store().saveAs("1")).toBe(false);
    expect(client.pdfSaveAs).not.toHaveBeenCalled();
    vi.mocked(client.pdfSave).mockRejectedValueOnce({ code: "WRITE_FAILED", message: "disk full" });
    expect(await store().save("1")).toBe(false);
    expect(store().toast).toMatchObject({ key: "errors.saveFailed" });
    expect(store().tabs[0].doc.dirty).toBe(true);
  });
});

describe("closing with unsaved changes", () => {
  it("a second close request waits for the open prompt instead of replacing it", async () => {
    useDocumentStore.setState({ tabs: [tab(docState(1, { dirty: true })), tab(docState(2))], active: "2" });
    const first = store().closeTab("1");
    await settle();
    expect(store()).toMatchObject({ unsaved: "1", active: "1" });
    const second = store().closeTab("1");
    await settle();
    store().answerUnsaved("discard");
    expect(await first).toBe(true);
    expect(await second).toBe(true); // the tab is gone by then
    expect(client.pdfClose).toHaveBeenCalledTimes(1);
    expect(store()).toMatchObject({ unsaved: null, active: "2" });
  });

  it("cancel keeps the tab; save without a path and a cancelled save dialog keeps it too", async () => {
    useDocumentStore.setState({ tabs: [tab(docState(1, { dirty: true, path: null }))], active: "1" });
    const cancelled = store().closeTab("1");
    await settle();
    store().answerUnsaved("cancel");
    expect(await cancelled).toBe(false);
    vi.mocked(saveDialog).mockResolvedValueOnce(null);
    const saving = store().closeTab("1");
    await settle();
    store().answerUnsaved("save");
    expect(await saving).toBe(false);
    expect(store().tabs).toHaveLength(1);
    expect(client.pdfClose).not.toHaveBeenCalled();
  });

  it("closing the active middle tab activates its right neighbour, the last tab the new last", async () => {
    useDocumentStore.setState({ tabs: [tab(docState(1)), tab(docState(2)), tab(docState(3))], active: "2" });
    await store().closeTab("2");
    expect(store().active).toBe("3");
    await store().closeTab("3");
    expect(store().active).toBe("1");
  });

  it("leaving asks about each dirty tab in turn, activating it, and closes none", async () => {
    useDocumentStore.setState({
      tabs: [tab(docState(1, { dirty: true })), tab(docState(2)), tab(docState(3, { dirty: true }))],
      active: "2",
    });
    const quit = store().confirmQuit();
    await settle();
    expect(store()).toMatchObject({ unsaved: "1", active: "1" });
    store().answerUnsaved("discard");
    await settle();
    expect(store()).toMatchObject({ unsaved: "3", active: "3" });
    store().answerUnsaved("save");
    expect(await quit).toBe(true);
    expect(client.pdfSave).toHaveBeenCalledWith(3);
    expect(store().tabs).toHaveLength(3);
  });
});

describe("moving the viewer", () => {
  it("clamps pages, numbers each request and keeps zoom within its limits", () => {
    useDocumentStore.setState({ tabs: [tab(docState(1))], active: "1" });
    store().goToPage("1", 12.4);
    const first = store().tabs[0].nav!;
    expect(first.page).toBe(4);
    store().goToPage("1", -3, 120);
    const second = store().tabs[0].nav!;
    expect(second).toMatchObject({ page: 0, offsetY: 120 });
    expect(second.seq).toBeGreaterThan(first.seq);
    store().setView("1", { zoom: 500 });
    expect(store().tabs[0].view.zoom).toBe(64);
    store().setView("1", { zoom: Number.NaN });
    expect(store().tabs[0].view.zoom).toBe(1);
    expect(withPdfExtension("a.Pdf")).toBe("a.Pdf");
  });
});
