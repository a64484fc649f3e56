// @vitest-environment jsdom
import { beforeEach, describe, expect, it, vi } from "vitest";

vi.mock("../client/commands", () => ({
  pdfUndo: vi.fn(async () => ({ ...state, canUndo: false })),
  pdfRedo: vi.fn(async () => ({ ...state, canRedo: false })),
}));

import * as client from "../client/commands";
import type { DocumentState } from "../client/types";
import { defaultTabView, useDocumentStore } from "../documents/documentStore";
import { Search } from "lucide-react";
import { ToolPanelRegistry } from "../registries/registries";
import { handleGlobalKey } from "./globalShortcuts";

const state: DocumentState = {
  id: 1, name: "a.pdf", path: "/tmp/a.pdf", revision: 3, pageCount: 2, pageSizes: [[612, 792], [612, 792]],
  dirty: true, canUndo: true, canRedo: true, undoLabel: "rotate_pages", redoLabel: "delete_pages", encrypted: false, fileSize: 10,
};

function element(html: string): HTMLElement {
  document.body.innerHTML = html;
  return document.body.firstElementChild as HTMLElement;
}

function press(key: string, target: EventTarget | null, mods: { shift?: boolean } = {}) {
  const event = {
    key, ctrlKey: true, metaKey: false, shiftKey: mods.shift ?? false, altKey: false, target,
    preventDefault: vi.fn(),
  };
  const matched = handleGlobalKey(event, false);
  return { matched, prevented: event.preventDefault.mock.calls.length > 0 };
}

describe("undo and redo shortcuts", () => {
  beforeEach(() => {
    vi.mocked(client.pdfUndo).mockClear();
    vi.mocked(client.pdfRedo).mockClear();
    useDocumentStore.setState({
      tabs: [{ key: "1", doc: state, view: defaultTabView, bookmarks: [], nav: null }],
      active: "1",
    });
  });

  it.each([
    ["a text input", '<input type="text">'],
    ["an input without a type", "<input>"],
    ["a search field", '<input type="search">'],
    ["a text area", "<textarea></textarea>"],
    ["an editable element", '<div contenteditable="true"><span>x</span></div>'],
  ])("leave the document alone while the focus is in %s", (_name, html) => {
    let target: HTMLElement = element(html);
    if (target.firstElementChild) target = target.firstElementChild as HTMLElement;
    for (const [key, shift] of [["z", false], ["y", false], ["z", true]] as const) {
      expect(press(key, target, { shift })).toEqual({ matched: false, prevented: false });
    }
    expect(client.pdfUndo).not.toHaveBeenCalled();
    expect(client.pdfRedo).not.toHaveBeenCalled();
  });

  it.each([
    ["the page", () => document.body],
    ["a button", () => element("<button>x</button>")],
    ["a check box", () => element('<input type="checkbox">')],
  ])("act on the document from %s", (_name, target) => {
    expect(press("z", target())).toEqual({ matched: true, prevented: true });
    expect(client.pdfUndo).toHaveBeenCalledWith(1);
    expect(press("z", target(), { shift: true })).toEqual({ matched: true, prevented: true });
    expect(client.pdfRedo).toHaveBeenCalledWith(1);
  });
});

describe("tab and panel shortcuts", () => {
  const tabs = ["1", "2", "3"].map((key) => ({ key, doc: { ...state, id: Number(key) }, view: defaultTabView, bookmarks: [], nav: null }));
  beforeEach(() => useDocumentStore.setState({ tabs, active: "1", panel: null, panelFocus: 0 }));

  it("Control+Shift+Tab goes to the previous tab and Control+Tab to the next, wrapping around", () => {
    expect(press("Tab", document.body, { shift: true }).prevented).toBe(true);
    expect(useDocumentStore.getState().active).toBe("3");
    press("Tab", document.body, { shift: true });
    expect(useDocumentStore.getState().active).toBe("2");
    press("Tab", document.body);
    press("Tab", document.body);
    expect(useDocumentStore.getState().active).toBe("1");
  });

  it("Control+F opens the search panel and asks it for the focus again while it is open", () => {
    const unregister = ToolPanelRegistry.register({
      id: "search", order: 10, labelKey: "search.title", icon: Search, Panel: () => null, shortcut: "mod+f",
    });
    press("f", document.body);
    expect(useDocumentStore.getState()).toMatchObject({ panel: "search", panelFocus: 1 });
    press("f", document.body);
    expect(useDocumentStore.getState()).toMatchObject({ panel: "search", panelFocus: 2 });
    unregister();
  });
});
