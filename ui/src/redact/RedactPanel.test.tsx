// @vitest-environment jsdom
import { act } from "react";
import { createRoot, type Root } from "react-dom/client";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { DocumentState, JobEvent } from "../client/types";

vi.mock("../client/commands", () => ({
  pdfRedactFindStart: vi.fn(),
  pdfRedactAnalyze: vi.fn(),
  pdfRedactApplyStart: vi.fn(),
  pdfRedactRects: vi.fn(),
  pdfPageText: vi.fn(),
  pdfLinks: vi.fn(),
  pdfJobCancel: vi.fn(async () => true),
  pdfRedactRemaining: vi.fn(),
  pdfRedactRemoveRemaining: vi.fn(),
}));
vi.mock("../client/shellOps", () => ({ confirmDialog: vi.fn() }));

import * as client from "../client/commands";
import { confirmDialog } from "../client/shellOps";
import { defaultTabView, useDocumentStore } from "../documents/documentStore";
import { LocaleProvider } from "../i18n";
import ko from "../lang/ko.json";
import { ToolJobStore } from "../tools";
import { RedactPanel } from "./RedactPanel";
import { addMarks, marksOf, useRedactionStore } from "./redactionStore";
import { useRemainingStore } from "./remainingText";
import { unappliedMarksGuard } from "./unappliedGuard";

(globalThis as any).IS_REACT_ACT_ENVIRONMENT = true;

const doc: DocumentState = {
  id: 4, name: "memo.pdf", path: "/tmp/memo.pdf", revision: 1, pageCount: 3, pageSizes: [[612, 792], [612, 792], [612, 792]],
  dirty: false, canUndo: false, canRedo: false, undoLabel: null, redoLabel: null, encrypted: false, fileSize: 100,
};
const rect = (y: number) => ({ x: 72, y, w: 120, h: 14 });

let host: HTMLElement;
let root: Root;

beforeEach(async () => {
  vi.clearAllMocks();
  document.documentElement.lang = "en";
  useRedactionStore.setState({ byTab: {}, mode: null, selected: null });
  useRemainingStore.setState({ byTab: {} });
  ToolJobStore.setState({ jobs: {} });
  useDocumentStore.setState({ tabs: [{ key: "4", doc, view: defaultTabView, bookmarks: [], nav: null }], active: "4", toast: null, panel: "redact" });
  host = document.createElement("div");
  document.body.appendChild(host);
  root = createRoot(host);
  await act(async () =>
    root.render(
      <LocaleProvider initial="en">
        <RedactPanel tabKey="4" />
      </LocaleProvider>,
    ),
  );
});

afterEach(() => {
  act(() => root.unmount());
  document.body.innerHTML = "";
});

const toast = () => {
  const record = useDocumentStore.getState().toast;
  return record ? [record.key, record.params ?? null] : null;
};
const button = (text: string) => [...host.querySelectorAll("button")].filter((b) => b.textContent === text);
const click = (element: Element) => act(async () => void (element as HTMLElement).click());

async function type(label: string, text: string) {
  const input = host.querySelector<HTMLInputElement>(`input[aria-label="${label}"]`)!;
  Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value")!.set!.call(input, text);
  await act(async () => input.dispatchEvent(new Event("input", { bubbles: true })));
}

/** A job start whose events the test sends. */
function jobStart(mock: ReturnType<typeof vi.fn>, id: number) {
  const sent: { send?: (event: JobEvent) => void } = {};
  mock.mockImplementation(async (...args: unknown[]) => {
    sent.send = args[args.length - 1] as (event: JobEvent) => void;
    return id;
  });
  return (event: JobEvent) => act(async () => sent.send!(event));
}

describe("finding marks", () => {
  it("shows a refused expression at its field, starts nothing and shows no toast", async () => {
    vi.mocked(client.pdfRedactFindStart).mockRejectedValueOnce({ code: "INVALID_PATTERN", message: "INVALID_PATTERN" });
    await type("Regular expression", "(unclosed");
    await click(button("Find and mark")[0]);
    const field = host.querySelector<HTMLInputElement>('input[aria-label="Regular expression"]')!;
    expect(host.querySelector("[data-pattern-error]")?.textContent).toBe("Check the regular expression");
    expect(field.getAttribute("aria-invalid")).toBe("true");
    expect(toast()).toBeNull();
    expect(ToolJobStore.getState().jobs).toEqual({});
    expect(marksOf("4")).toEqual([]);
    // Editing the expression takes the message away.
    await type("Regular expression", "\\d+");
    expect(host.querySelector("[data-pattern-error]")).toBeNull();
  });

  it("marks what the back end found, and says when a second run found nothing new", async () => {
    const send = jobStart(vi.mocked(client.pdfRedactFindStart), 8);
    await click(host.querySelector('[data-preset="email"]')!);
    await type("Search text", "  Jane ");
    const found = [
      { page: 0, rects: [rect(100)], text: "jane@example.org", source: "email" },
      { page: 0, rects: [rect(200)], text: "Jane", source: "search" },
    ];
    for (const expected of [["redact.found_other", { count: 2 }], ["redact.foundNone", null]]) {
      await click(button("Find and mark")[0]);
      expect(vi.mocked(client.pdfRedactFindStart).mock.lastCall!.slice(0, 2)).toEqual([4, { presets: ["email"], text: "Jane" }]);
      await send({ type: "progress", done: 1, total: 3 });
      expect(host.querySelector("[role=progressbar]")).not.toBeNull();
      await send({ type: "done", result: found });
      expect(toast()).toEqual(expected);
    }
    expect(marksOf("4").map((m) => m.text)).toEqual(["jane@example.org", "Jane"]);
    expect(host.querySelector("[data-mark-count]")?.textContent).toBe("Marks 2");
  });

  it("says when the back end stopped at its limit, so nobody takes the marks for all matches", async () => {
    const send = jobStart(vi.mocked(client.pdfRedactFindStart), 9);
    await type("Search text", "a");
    await click(button("Find and mark")[0]);
    const found = [0, 1, 2].map((page) => ({ page, rects: [rect(100)], text: "a", source: "search" }));
    await send({ type: "done", result: found, truncated: true } as JobEvent);
    expect(marksOf("4")).toHaveLength(3);
    expect(toast()).toEqual(["redact.truncated", { count: 3 }]);
  });
});

describe("applying", () => {
  const mark = () => addMarks("4", [{ page: 0, rects: [rect(100)], source: "area" }, { page: 1, rects: [rect(50)], text: "x", source: "text" }]);
  const done = { state: { ...doc, revision: 2, dirty: true }, stats: {}, annotations: 0 };

  it("asks about the flagged pages, reports success only from the job's done event and keeps the marks on failure", async () => {
    await act(async () => void mark());
    vi.mocked(client.pdfRedactAnalyze).mockResolvedValue([
      { page: 0, reasons: ["text"] },
      { page: 1, reasons: ["content", "image"] },
    ]);
    const send = jobStart(vi.mocked(client.pdfRedactApplyStart), 21);
    await click(button("Apply redaction")[0]);
    const switches = [...host.querySelectorAll("[data-raster-choice] [role=switch]")];
    expect(switches.map((s) => [s.getAttribute("aria-label"), s.getAttribute("aria-checked")])).toEqual([
      ["Page 1 · text in an unknown layout", "false"],
      ["Page 2 · unreadable page content, image format that cannot be edited", "true"],
    ]);
    expect(client.pdfRedactApplyStart).not.toHaveBeenCalled();

    await click(button("Apply redaction")[0]);
    expect(host.querySelector("[data-raster-choice]")).toBeNull();
    expect(vi.mocked(client.pdfRedactApplyStart).mock.lastCall![2]).toEqual({
      fill: "#000000", overlayText: null, rasterize: [1], touchedPaths: false,
    });
    await send({ type: "progress", done: 1, total: 3 });
    expect(toast()).toBeNull();
    await send({ type: "failed", code: "DOCUMENT_CHANGED" });
    expect(toast()).toEqual(["tools.changed", null]);
    expect(marksOf("4")).toHaveLength(2);
    expect(useDocumentStore.getState().tabs[0].doc.revision).toBe(1);

    // Again, with the page of unreadable content switched off: the back end replaced it anyway.
    await click(button("Apply redaction")[0]);
    await click(host.querySelectorAll("[data-raster-choice] [role=switch]")[1]);
    await click(button("Apply redaction")[0]);
    expect(vi.mocked(client.pdfRedactApplyStart).mock.lastCall![2]).toMatchObject({ rasterize: [] });
    await send({ type: "done", result: { ...done, rasterized: [1], forced: [] } });
    expect(toast()).toEqual(["redact.doneRaster", { pages: "2" }]);
    expect(marksOf("4")).toEqual([]);
    expect(useDocumentStore.getState().tabs[0].doc.revision).toBe(2);
  });

  it("applies at once when no page needs a choice, with the cover settings", async () => {
    await act(async () => void mark());
    vi.mocked(client.pdfRedactAnalyze).mockResolvedValue([]);
    const send = jobStart(vi.mocked(client.pdfRedactApplyStart), 22);
    await click(host.querySelector('[aria-label="#d70015"]')!);
    await type("Cover text", " Withheld ");
    await click(button("Apply redaction")[0]);
    expect(host.querySelector("[data-raster-choice]")).toBeNull();
    expect(vi.mocked(client.pdfRedactAnalyze).mock.lastCall![1]).toEqual([
      { page: 0, rects: [rect(100)] },
      { page: 1, rects: [rect(50)] },
    ]);
    expect(vi.mocked(client.pdfRedactApplyStart).mock.lastCall![2]).toEqual({
      fill: "#d70015", overlayText: "Withheld", rasterize: [], touchedPaths: false,
    });
    await send({ type: "done", result: { ...done, rasterized: [], forced: [] } });
    expect(toast()).toEqual(["redact.done", null]);
  });

  it("names where the redacted text remains until the document holds it nowhere, and takes it out on confirmation", async () => {
    await act(async () => void mark());
    vi.mocked(client.pdfRedactAnalyze).mockResolvedValue([]);
    const send = jobStart(vi.mocked(client.pdfRedactApplyStart), 23);
    await click(button("Apply redaction")[0]);
    await send({ type: "done", result: { ...done, rasterized: [], forced: [], remaining: ["bookmarks", "metadata", "fields"] } });
    expect(toast()).toEqual(["redact.doneRemaining", null]);
    const notice = () => host.querySelector("[data-redact-remaining]");
    expect(notice()?.getAttribute("role")).toBe("status");
    expect(notice()?.textContent).toContain("The redacted text is still in: table of contents, metadata, form fields.");
    expect(button("Open Hidden information")).toHaveLength(1);
    // The document changes (the metadata removed, say): the places are asked
    // again with the marks' texts, and those still holding it stay named.
    vi.mocked(client.pdfRedactRemaining).mockResolvedValueOnce(["bookmarks", "fields"]);
    await act(async () => useDocumentStore.getState().applyState({ ...doc, revision: 3 }));
    expect(client.pdfRedactRemaining).toHaveBeenLastCalledWith(4, ["x"]);
    expect(notice()?.textContent).toContain("The redacted text is still in: table of contents, form fields.");
    expect(button("Open Hidden information")).toHaveLength(0);
    // Taken out only once the person confirms.
    const takeOut = () => button("Remove it from table of contents, form fields")[0];
    vi.mocked(confirmDialog).mockResolvedValueOnce(false);
    await click(takeOut());
    expect(client.pdfRedactRemoveRemaining).not.toHaveBeenCalled();
    expect(vi.mocked(confirmDialog).mock.lastCall).toEqual([
      "The redacted text will be taken out of: table of contents, form fields. Links and comments that hold it are deleted; everything else stays as it is.",
      "Remove",
      "Cancel",
      { title: "Remove the redacted text?", kind: "warning" },
    ]);
    vi.mocked(confirmDialog).mockResolvedValueOnce(true);
    vi.mocked(client.pdfRedactRemoveRemaining).mockResolvedValueOnce({ state: { ...doc, revision: 4, dirty: true }, remaining: [] });
    await click(takeOut());
    expect(client.pdfRedactRemoveRemaining).toHaveBeenLastCalledWith(4, ["x"]);
    expect(useDocumentStore.getState().tabs[0].doc.revision).toBe(4);
    expect(toast()).toEqual(["redact.takenOut", null]);
    expect(notice()).toBeNull();
  });

  it("leads to the hidden-information panel for the document properties, and keeps the places when a look fails", async () => {
    await act(async () => void mark());
    vi.mocked(client.pdfRedactAnalyze).mockResolvedValue([]);
    const send = jobStart(vi.mocked(client.pdfRedactApplyStart), 24);
    await click(button("Apply redaction")[0]);
    await send({ type: "done", result: { ...done, rasterized: [], forced: [], remaining: ["info"] } });
    expect(button("Remove it from document properties")).toHaveLength(0);
    vi.mocked(client.pdfRedactRemaining).mockRejectedValueOnce({ code: "PDF_PARSE_FAILED", message: "broken" });
    await act(async () => useDocumentStore.getState().applyState({ ...doc, revision: 3 }));
    expect(host.querySelector("[data-redact-remaining]")?.textContent).toContain("still in: document properties.");
    await click(button("Open Hidden information")[0]);
    expect(useDocumentStore.getState().panel).toBe("sanitize");
  });

  it("keeps the marks and starts nothing when the analysis fails", async () => {
    await act(async () => void mark());
    vi.mocked(client.pdfRedactAnalyze).mockRejectedValue({ code: "PDF_REWRITE_FAILED", message: "broken" });
    await click(button("Apply redaction")[0]);
    expect(toast()).toEqual(["tools.damaged", null]);
    expect(client.pdfRedactApplyStart).not.toHaveBeenCalled();
    expect(marksOf("4")).toHaveLength(2);
  });

  it("removes the selected mark with Delete, but not while typing", async () => {
    await act(async () => void mark());
    await click(host.querySelector(".redact-mark-show")!);
    const input = host.querySelector<HTMLInputElement>('input[aria-label="Search text"]')!;
    await act(async () => void input.dispatchEvent(new KeyboardEvent("keydown", { key: "Delete", bubbles: true })));
    expect(marksOf("4")).toHaveLength(2);
    await act(async () => void window.dispatchEvent(new KeyboardEvent("keydown", { key: "Delete" })));
    expect(marksOf("4").map((m) => m.page)).toEqual([1]);
    expect(useDocumentStore.getState().tabs[0].nav).toMatchObject({ page: 0, offsetY: 100 });
  });
});

describe("the save guard", () => {
  it("lets a tab without marks save without asking", async () => {
    expect(await unappliedMarksGuard("4")).toBe(true);
    expect(confirmDialog).not.toHaveBeenCalled();
  });

  it.each([true, false])("asks about three unapplied marks in a warning and follows the answer (%s)", async (answer) => {
    act(() => void addMarks("4", [0, 1, 2].map((page) => ({ page, rects: [rect(10)] }))));
    vi.mocked(confirmDialog).mockResolvedValue(answer);
    expect(await unappliedMarksGuard("4")).toBe(answer);
    expect(confirmDialog).toHaveBeenCalledWith(
      "3 marks are not applied yet. Marks alone remove nothing from the file.",
      "Save anyway",
      "Cancel",
      { title: "Redaction not applied", kind: "warning" },
    );
    expect(marksOf("4")).toHaveLength(3);
  });

  it("speaks the language the page shows, since it runs outside the panel", async () => {
    act(() => void addMarks("4", [{ page: 0, rects: [rect(10)] }, { page: 1, rects: [rect(10)] }]));
    vi.mocked(confirmDialog).mockResolvedValue(false);
    document.documentElement.lang = "ko";
    expect(await unappliedMarksGuard("4")).toBe(false);
    expect(vi.mocked(confirmDialog).mock.lastCall).toEqual([
      ko.redact.unappliedBody.replace("{{count}}", "2"),
      ko.redact.saveAnyway,
      ko.common.cancel,
      { title: ko.redact.unappliedTitle, kind: "warning" },
    ]);
  });
});
