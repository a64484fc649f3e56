// @vitest-environment jsdom
import { act } from "react";
import { createRoot, type Root } from "react-dom/client";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { DocumentState, HiddenInfo } from "../client/types";

vi.mock("../client/commands", () => ({
  pdfRedactHiddenInfo: vi.fn(),
  pdfRedactSanitize: vi.fn(),
  pdfRedactRemaining: vi.fn(),
}));

import * as client from "../client/commands";
import { defaultTabView, useDocumentStore } from "../documents/documentStore";
import { LocaleProvider } from "../i18n";
import { useRemainingStore } from "./remainingText";
import { SanitizePanel } from "./SanitizePanel";

(globalThis as any).IS_REACT_ACT_ENVIRONMENT = true;

const doc: DocumentState = {
  id: 5, name: "board.pdf", path: "/tmp/board.pdf", revision: 1, pageCount: 1, pageSizes: [[612, 792]], dirty: false,
  canUndo: false, canRedo: false, undoLabel: null, redoLabel: null, encrypted: false, fileSize: 100,
};
const found: HiddenInfo = { metadata: true, attachments: 2, scripts: 0, annotationAuthors: 1, hiddenLayers: 0 };
const nothing: HiddenInfo = { metadata: false, attachments: 0, scripts: 0, annotationAuthors: 0, hiddenLayers: 0 };

let host: HTMLElement;
let root: Root;

async function show() {
  host = document.createElement("div");
  document.body.appendChild(host);
  root = createRoot(host);
  await act(async () =>
    root.render(
      <LocaleProvider initial="en">
        <SanitizePanel tabKey="5" />
      </LocaleProvider>,
    ),
  );
}

beforeEach(() => {
  vi.clearAllMocks();
  useRemainingStore.setState({ byTab: {} });
  useDocumentStore.setState({ tabs: [{ key: "5", doc, view: defaultTabView, bookmarks: [], nav: null }], active: "5", toast: null });
});

afterEach(() => {
  act(() => root.unmount());
  document.body.innerHTML = "";
});

const switches = () =>
  [...host.querySelectorAll("[role=switch]")].map((s) => [s.getAttribute("aria-label"), s.getAttribute("aria-checked")]);
const removeButton = () => [...host.querySelectorAll("button")].find((b) => b.textContent === "Remove")!;
const click = (element: Element) => act(async () => void (element as HTMLElement).click());

describe("hidden-information panel", () => {
  it("offers the present categories, removes the ones left on and reads the report again", async () => {
    vi.mocked(client.pdfRedactHiddenInfo).mockResolvedValueOnce(found).mockResolvedValueOnce(nothing);
    vi.mocked(client.pdfRedactSanitize).mockResolvedValue({ state: { ...doc, revision: 2, dirty: true }, removed: found });
    await show();
    expect(switches()).toEqual([
      ["Document properties and metadata", "true"],
      ["Attachments · 2", "true"],
      ["Comment authors and dates · 1", "true"],
    ]);
    await click(host.querySelectorAll("[role=switch]")[2]);
    await click(removeButton());
    expect(client.pdfRedactSanitize).toHaveBeenCalledWith(5, {
      metadata: true, attachments: true, scripts: false, annotationAuthors: false, hiddenLayers: false,
    });
    expect(useDocumentStore.getState().toast?.key).toBe("sanitize.done");
    expect(client.pdfRedactHiddenInfo).toHaveBeenCalledTimes(2);
    expect(host.textContent).toContain("No hidden information");
  });

  it("cannot remove with every switch off, and shows the failure text of a refused removal", async () => {
    vi.mocked(client.pdfRedactHiddenInfo).mockResolvedValue({ ...nothing, metadata: true });
    vi.mocked(client.pdfRedactSanitize).mockRejectedValue({ code: "PDF_REWRITE_FAILED", message: "bad xref" });
    await show();
    expect(switches()).toEqual([["Document properties and metadata", "true"]]);
    await click(removeButton());
    expect(useDocumentStore.getState().toast?.key).toBe("tools.damaged");
    expect(useDocumentStore.getState().tabs[0].doc.revision).toBe(1);
    await click(host.querySelector("[role=switch]")!);
    expect(removeButton().disabled).toBe(true);
  });

  it("still names where a redaction's text remains once nothing hidden is left, until it is nowhere", async () => {
    useRemainingStore.setState({ byTab: { "5": { texts: ["Jane"], places: ["bookmarks", "info"], revision: 0 } } });
    vi.mocked(client.pdfRedactRemaining).mockResolvedValueOnce(["bookmarks"]).mockResolvedValueOnce([]);
    vi.mocked(client.pdfRedactHiddenInfo).mockResolvedValue(nothing);
    await show();
    expect(client.pdfRedactRemaining).toHaveBeenCalledWith(5, ["Jane"]);
    expect(host.textContent).toContain("No hidden information");
    const notice = () => host.querySelector("[data-redact-remaining]");
    expect(notice()?.textContent).toContain("The redacted text is still in: table of contents.");
    expect([...notice()!.querySelectorAll("button")].map((b) => b.textContent)).toEqual(["Remove it from table of contents"]);
    await act(async () => useDocumentStore.getState().applyState({ ...doc, revision: 2 }));
    expect(notice()).toBeNull();
  });

  it("counts a report that fails as nothing found", async () => {
    vi.mocked(client.pdfRedactHiddenInfo).mockRejectedValue({ code: "PDFIUM_ERROR", message: "" });
    await show();
    expect(host.textContent).toContain("No hidden information");
    expect(switches()).toEqual([]);
  });
});
