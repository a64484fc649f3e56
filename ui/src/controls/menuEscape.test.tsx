// @vitest-environment jsdom
// Escape pressed in an open drop-down menu closes only the menu, whatever
// holds it: a tool panel (whose Escape the window takes to close the panel),
// a dialog, or the annotation panel with its own keys. The next Escape goes
// to the holder as before.
import { act, useState, type ReactElement } from "react";
import { createRoot, type Root } from "react-dom/client";
import { afterEach, describe, expect, it, vi } from "vitest";
import type { DocumentState } from "../client/types";

vi.mock("../client/commands", () => ({ pdfStampList: vi.fn(async () => []) }));

import { useAnnotateKeys } from "../annotate/annotateKeys";
import { chooseTool, resetAnnotateStore, useAnnotateStore } from "../annotate/annotateStore";
import { defaultTabView, useDocumentStore } from "../documents/documentStore";
import { LocaleProvider } from "../i18n";
import { useGlobalShortcuts } from "../shortcuts/globalShortcuts";
import { StampPanel } from "../stamp/StampPanel";
import { Dialog } from "./Dialog";
import { SelectMenu } from "./SelectMenu";

(globalThis as any).IS_REACT_ACT_ENVIRONMENT = true;

const doc: DocumentState = {
  id: 4, name: "memo.pdf", path: "/tmp/memo.pdf", revision: 1, pageCount: 3, pageSizes: [[612, 792], [612, 792], [612, 792]],
  dirty: false, canUndo: false, canRedo: false, undoLabel: null, redoLabel: null, encrypted: false, fileSize: 100,
};

function StampPanelInWindow() {
  useGlobalShortcuts();
  return <StampPanel tabKey="4" />;
}

let dialogOpen = true;
function DialogWithMenu() {
  const [shown, setShown] = useState(true);
  const [value, setValue] = useState("a");
  dialogOpen = shown;
  if (!shown) return null;
  return (
    <Dialog title="Choose" onClose={() => setShown(false)}>
      <SelectMenu<string> label="Letter" value={value} choices={[{ value: "a", label: "A" }, { value: "b", label: "B" }]} onChange={setValue} />
    </Dialog>
  );
}

function AnnotatePanelKeys() {
  useAnnotateKeys("4");
  const [value, setValue] = useState(1);
  return <SelectMenu<number> label="Width" value={value} choices={[{ value: 1, label: "1" }, { value: 2, label: "2" }]} onChange={setValue} />;
}

interface Holder {
  name: string;
  render(): ReactElement;
  prepare(): void;
  /** Whether the holder is still open (or, for the annotation keys, still on its drawing tool). */
  open(): boolean;
}

const holders: Holder[] = [
  {
    name: "the stamp panel, closed by the window's Escape",
    render: () => <StampPanelInWindow />,
    prepare: () =>
      useDocumentStore.setState({
        tabs: [{ key: "4", doc, view: defaultTabView, bookmarks: [], nav: null }],
        active: "4",
        panel: "stamp",
      }),
    open: () => useDocumentStore.getState().panel === "stamp",
  },
  {
    name: "a dialog",
    render: () => <DialogWithMenu />,
    prepare: () => undefined,
    open: () => dialogOpen,
  },
  {
    name: "the annotation panel's keys, which go back to the select tool",
    render: () => <AnnotatePanelKeys />,
    prepare: () => {
      resetAnnotateStore();
      chooseTool("ink");
    },
    open: () => useAnnotateStore.getState().tool === "ink",
  },
];

let root: Root | null = null;
afterEach(() => {
  act(() => root?.unmount());
  root = null;
  document.body.innerHTML = "";
});

function escape() {
  const target = document.activeElement ?? document.body;
  act(() => {
    target.dispatchEvent(new KeyboardEvent("keydown", { key: "Escape", bubbles: true, cancelable: true }));
  });
}

describe("Escape in an open drop-down menu", () => {
  it.each(holders)("closes only the menu of $name; the next Escape reaches the holder", async (holder) => {
    holder.prepare();
    const host = document.createElement("div");
    document.body.appendChild(host);
    root = createRoot(host);
    await act(async () => root!.render(<LocaleProvider initial="en">{holder.render()}</LocaleProvider>));
    const trigger = document.querySelector<HTMLButtonElement>("[aria-haspopup=menu]")!;
    await act(async () => trigger.click());
    expect(document.querySelector("[role=menu]")).not.toBeNull();
    expect(document.activeElement?.closest("[role=menu]")).not.toBeNull();

    escape();
    expect(document.querySelector("[role=menu]")).toBeNull();
    expect(holder.open()).toBe(true);
    expect(document.activeElement).toBe(trigger);

    escape();
    expect(holder.open()).toBe(false);
  });
});
