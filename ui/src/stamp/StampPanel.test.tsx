// @vitest-environment jsdom
import { act } from "react";
import { createRoot, type Root } from "react-dom/client";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { DocumentState, StampKind } from "../client/types";

vi.mock("../client/commands", () => ({
  pdfStampList: vi.fn(),
  pdfStampText: vi.fn(),
  pdfStampWatermark: vi.fn(),
  pdfStampBackground: vi.fn(),
  pdfStampRemove: vi.fn(),
}));
vi.mock("../controls/pickImageFile", () => ({ pickImageFile: vi.fn() }));

import * as client from "../client/commands";
import { pickImageFile } from "../controls/pickImageFile";
import { defaultTabView, useDocumentStore } from "../documents/documentStore";
import { LocaleProvider } from "../i18n";
import { StampPanel } from "./StampPanel";

(globalThis as any).IS_REACT_ACT_ENVIRONMENT = true;

const doc = (revision: number): DocumentState => ({
  id: 4, name: "memo.pdf", path: "/tmp/memo.pdf", revision, pageCount: 3, pageSizes: [[612, 792], [612, 792], [612, 792]],
  dirty: revision > 1, canUndo: revision > 1, canRedo: false, undoLabel: null, redoLabel: null, encrypted: false, fileSize: 100,
});

/** What the back end lists at each revision of the document. */
let listed: Record<number, StampKind[] | "fails">;
let host: HTMLElement;
let root: Root;

beforeEach(async () => {
  vi.clearAllMocks();
  localStorage.clear();
  listed = { 1: [] };
  vi.mocked(client.pdfStampList).mockImplementation(async () => {
    const answer = listed[useDocumentStore.getState().tabs[0].doc.revision] ?? [];
    if (answer === "fails") throw { code: "PDFIUM_ERROR", message: "PDFIUM_ERROR" };
    return answer;
  });
  useDocumentStore.setState({
    tabs: [{ key: "4", doc: doc(1), view: { ...defaultTabView, page: 1 }, bookmarks: [], nav: null }],
    active: "4",
    toast: null,
  });
  host = document.createElement("div");
  document.body.appendChild(host);
  root = createRoot(host);
  await act(async () =>
    root.render(
      <LocaleProvider initial="en">
        <StampPanel tabKey="4" />
      </LocaleProvider>,
    ),
  );
});

afterEach(() => {
  act(() => root.unmount());
  document.body.innerHTML = "";
});

const button = (text: string) => [...host.querySelectorAll("button")].find((b) => b.textContent === text) ?? null;
const field = (label: string) => host.querySelector<HTMLInputElement>(`input[aria-label="${label}"]`)!;
const toast = () => useDocumentStore.getState().toast?.key ?? null;

async function choose(menu: string, item: string, at = 0) {
  const triggers = [...host.querySelectorAll<HTMLButtonElement>(`button[aria-label="${menu}"]`)];
  await act(async () => triggers[at].click());
  const entry = [...host.querySelectorAll<HTMLButtonElement>("[role=menuitemradio]")].find((b) => b.textContent === item);
  await act(async () => entry!.click());
}

async function type(label: string, text: string) {
  const input = field(label);
  Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value")!.set!.call(input, text);
  await act(async () => input.dispatchEvent(new Event("input", { bubbles: true })));
}

async function commitNumber(label: string, text: string) {
  await type(label, text);
  await act(async () => field(label).dispatchEvent(new FocusEvent("focusout", { bubbles: true })));
}

async function press(text: string) {
  await act(async () => button(text)!.click());
}

/** The back end's answer to a change: the next revision, whose list is given. */
function nextRevision(kinds: StampKind[]) {
  const revision = useDocumentStore.getState().tabs[0].doc.revision + 1;
  listed[revision] = kinds;
  return doc(revision);
}

describe("stamp panel", () => {
  it("adds page numbers with the language's template on the chosen page, then offers their removal", async () => {
    expect(button("Remove")).toBeNull();
    await choose("Format", "Page 1 of 9");
    await choose("Pages", "Current page");
    vi.mocked(client.pdfStampText).mockImplementation(async () => nextRevision(["pageNumber"]));
    await press("Add");
    expect(client.pdfStampText).toHaveBeenCalledWith(4, expect.objectContaining({
      kind: "pageNumber",
      items: [{ slot: "bottomCenter", text: "Page {n} of {total}" }],
      pages: [1],
      start: 1,
      digits: 0,
    }));
    expect(useDocumentStore.getState().tabs[0].doc.revision).toBe(2);
    expect(button("Remove")).not.toBeNull();

    vi.mocked(client.pdfStampRemove).mockImplementation(async () => nextRevision([]));
    await press("Remove");
    expect(client.pdfStampRemove).toHaveBeenCalledWith(4, ["pageNumber"]);
    expect(button("Remove")).toBeNull();
  });

  it("shows Remove only for a listed kind, follows undo and redo, and treats a failed list as none", async () => {
    const applyRevision = async (revision: number) =>
      act(async () => useDocumentStore.getState().applyState(doc(revision)));
    listed = { 1: [], 2: ["watermark", "background"], 3: "fails" };
    await applyRevision(2);
    expect(button("Remove")).toBeNull(); // page numbers are not on the pages
    await choose("Type", "Watermark");
    expect(button("Remove")).not.toBeNull();
    await choose("Type", "Background color");
    expect(button("Remove")).not.toBeNull();
    await applyRevision(1); // undo
    expect(button("Remove")).toBeNull();
    await applyRevision(2); // redo
    expect(button("Remove")).not.toBeNull();
    await applyRevision(3);
    expect(button("Remove")).toBeNull();
  });

  it("keeps the start value from page numbers to Bates numbers, which pad it to their digits", async () => {
    await commitNumber("Start at", "41.6");
    await choose("Type", "Bates numbering");
    expect(field("Start at").value).toBe("42");
    await type("Prefix", "ACME-");
    vi.mocked(client.pdfStampText).mockImplementation(async () => nextRevision(["bates"]));
    await press("Add");
    expect(client.pdfStampText).toHaveBeenCalledWith(4, expect.objectContaining({
      kind: "bates",
      items: [{ slot: "bottomRight", text: "ACME-{n}" }],
      start: 42,
      digits: 6,
      pages: null,
    }));
  });

  it("needs a header text, and a custom page range is marked only once something is typed", async () => {
    await choose("Type", "Header and footer");
    expect(button("Add")!.disabled).toBe(true);
    await type("Top center", "Minutes {date}");
    expect(button("Add")!.disabled).toBe(false);
    await choose("Pages", "Page range");
    const range = host.querySelector<HTMLInputElement>(".page-scope-input")!;
    expect(button("Add")!.disabled).toBe(true);
    expect(range.getAttribute("aria-invalid")).toBe("false");
    await type("Page range", "7");
    expect(range.getAttribute("aria-invalid")).toBe("true");
    await type("Page range", "3-2");
    vi.mocked(client.pdfStampText).mockImplementation(async () => nextRevision(["header"]));
    await press("Add");
    const options = vi.mocked(client.pdfStampText).mock.calls[0][1];
    expect(options.items).toEqual([{ slot: "topCenter", text: expect.stringMatching(/^Minutes \d{4}-\d{2}-\d{2}$/) }]);
    expect(options.pages).toEqual([2, 1]);
  });

  it("sends an image watermark once an image is chosen, and a cancelled choice keeps the button's text", async () => {
    await choose("Type", "Watermark");
    await choose("Watermark", "Image");
    expect(button("Add")!.disabled).toBe(true);
    vi.mocked(pickImageFile).mockResolvedValueOnce(null);
    await press("Choose image");
    expect(button("Choose image")).not.toBeNull();
    vi.mocked(pickImageFile).mockResolvedValueOnce("/home/me/Pictures/seal.png");
    await press("Choose image");
    expect(button("seal.png")).not.toBeNull();
    vi.mocked(client.pdfStampWatermark).mockImplementation(async () => nextRevision(["watermark"]));
    await press("Add");
    expect(client.pdfStampWatermark).toHaveBeenCalledWith(4, expect.objectContaining({
      text: null, image: "/home/me/Pictures/seal.png", scale: 0.5, opacity: 0.25, rotation: 45, behind: false,
    }));
  });

  it.each([
    ["Add", "FONT_MISSING_GLYPHS", "edit.errors.fontGlyphs"],
    ["Add", "EMPTY_WATERMARK", "stamp.errors.empty"],
    ["Remove", "NOTHING_TO_REMOVE", "stamp.errors.nothing"],
    ["Add", "OBJECT_NOT_FOUND", "edit.failed"],
  ])("%s failing with %s shows %s and keeps what was typed", async (action, code, key) => {
    listed[2] = ["watermark"];
    await act(async () => useDocumentStore.getState().applyState(doc(2)));
    await choose("Type", "Watermark");
    await type("Text", "ドラフト");
    vi.mocked(client.pdfStampWatermark).mockRejectedValue({ code, message: code });
    vi.mocked(client.pdfStampRemove).mockRejectedValue({ code, message: code });
    await press(action);
    expect(toast()).toBe(key);
    expect(field("Text").value).toBe("ドラフト");
    expect(button("Add")!.disabled).toBe(false);
  });
});
