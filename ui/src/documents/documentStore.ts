// The interface's model of the open documents: tabs, the active tab, the
// shown sidebar tab and tool panel, the waiting prompts and the toast.
import { create } from "zustand";
import * as client from "../client/commands";
import { errorCodeOf } from "../client/errors";
import { openDialog, saveDialog } from "../client/shellOps";
import { runSaveGuards } from "../registries/saveGuards";
import type { DocumentState } from "../client/types";
import type { TextParams } from "../i18n/translator";
import { baseName, samePath } from "../util/paths";
import { predictedFitZoom, requestFirstImage } from "../viewer/firstImage";
import { clampZoom } from "../viewer/zoom";

export interface TabView {
  mode: "continuous" | "single" | "two";
  cover: boolean;
  zoom: number;
  fit: "width" | "page" | null;
  rotation: 0 | 90 | 180 | 270;
  page: number;
}

export const defaultTabView: TabView = { mode: "continuous", cover: false, zoom: 1, fit: "width", rotation: 0, page: 0 };

export interface DocumentTab {
  key: string;
  doc: DocumentState;
  view: TabView;
  bookmarks: number[];
  nav: { page: number; offsetY?: number; seq: number } | null;
}

export interface ToastRecord {
  id: number;
  key: string;
  params?: TextParams;
}

export type UnsavedChoice = "cancel" | "discard" | "save";

export interface DocumentStoreState {
  tabs: DocumentTab[];
  active: string | null;
  sidebar: string | null;
  panel: string | null;
  password: { name: string; incorrect: boolean } | null;
  unsaved: string | null;
  busy: Readonly<Record<string, true>>;
  toast: ToastRecord | null;
  /** Counts the requests to focus the open tool panel (its shortcut, pressed again while it is open). */
  panelFocus: number;
  /** The tab of the file opened last, until its viewer has taken the focus. */
  justOpened: string | null;

  openPaths(paths: string[]): Promise<void>;
  openWithDialog(): Promise<void>;
  answerPassword(text: string | null): void;
  activate(key: string): void;
  closeTab(key: string): Promise<boolean>;
  answerUnsaved(choice: UnsavedChoice): void;
  setView(key: string, view: Partial<TabView>): void;
  goToPage(key: string, page: number, offsetY?: number): void;
  applyState(state: DocumentState): void;
  save(key: string): Promise<boolean>;
  saveAs(key: string): Promise<boolean>;
  toggleBookmark(key: string): Promise<void>;
  confirmQuit(): Promise<boolean>;
  undo(key: string): Promise<void>;
  redo(key: string): Promise<void>;
  toggleSidebar(id: string): void;
  togglePanel(id: string): void;
  openPanel(id: string): void;
  showToast(key: string, params?: TextParams): void;
}

export const TOAST_MS = 4000;

/** The path the save dialog chose, with ".pdf" added when it lacks it (any letter case). */
export function withPdfExtension(path: string): string {
  return /\.pdf$/i.test(path) ? path : `${path}.pdf`;
}

const OPEN_ERROR_KEYS: Record<string, string> = {
  NOT_A_PDF: "errors.notPdf",
  PDF_DAMAGED: "errors.damaged",
  FILE_NOT_FOUND: "errors.fileNotFound",
  PDFIUM_UNAVAILABLE: "errors.engine",
};

let toastCounter = 0;
let navCounter = 0;
let openQueue: Promise<void> = Promise.resolve();
let passwordAnswer: ((text: string | null) => void) | null = null;
let unsavedAnswer: ((choice: UnsavedChoice) => void) | null = null;
// Unsaved-changes prompts are asked one at a time: a close or quit request
// that comes while a prompt is open waits for it instead of replacing it.
let unsavedQueue: Promise<unknown> = Promise.resolve();

export const useDocumentStore = create<DocumentStoreState>((set, get) => {
  const tabOf = (key: string) => get().tabs.find((tab) => tab.key === key) ?? null;

  async function openOne(path: string): Promise<void> {
    const existing = get().tabs.find((tab) => tab.doc.path !== null && samePath(tab.doc.path, path));
    if (existing) {
      set({ active: existing.key, justOpened: existing.key });
      return;
    }
    const name = baseName(path);
    let password: string | null = null;
    for (;;) {
      let state: DocumentState;
      try {
        state = await client.pdfOpen(path, password);
      } catch (error) {
        const code = errorCodeOf(error);
        if (code === "PASSWORD_REQUIRED" || code === "PASSWORD_INCORRECT") {
          set({ password: { name, incorrect: code === "PASSWORD_INCORRECT" } });
          password = await new Promise<string | null>((resolve) => (passwordAnswer = resolve));
          passwordAnswer = null;
          if (password === null) {
            set({ password: null });
            return;
          }
          continue;
        }
        set({ password: null });
        get().showToast(OPEN_ERROR_KEYS[code] ?? "errors.openFailed", { name });
        return;
      }
      const [lastPage, bookmarks] = await Promise.all([
        client.libraryTouch(path, state.name, state.pageCount).catch(() => 0),
        client.bookmarksGet(path).catch(() => [] as number[]),
      ]);
      const page = Math.max(0, Math.min(lastPage, state.pageCount - 1));
      // Drawn by the back end while the view is built.
      const around = { sidebar: get().sidebar, panel: get().panel };
      requestFirstImage(state.id, state.pageSizes, page, around);
      const tab: DocumentTab = {
        key: String(state.id),
        doc: state,
        view: { ...defaultTabView, page, zoom: predictedFitZoom(state.pageSizes, page, around) ?? defaultTabView.zoom },
        bookmarks,
        nav: page > 0 ? { page, seq: ++navCounter } : null,
      };
      set((s) => ({ tabs: [...s.tabs, tab], active: tab.key, password: null, justOpened: tab.key }));
      return;
    }
  }

  async function askUnsaved(key: string): Promise<UnsavedChoice> {
    set({ unsaved: key, active: key });
    const choice = await new Promise<UnsavedChoice>((resolve) => (unsavedAnswer = resolve));
    unsavedAnswer = null;
    set({ unsaved: null });
    return choice;
  }

  function setBusy(key: string, on: boolean) {
    set((s) => {
      const busy = { ...s.busy };
      if (on) busy[`save:${key}`] = true;
      else delete busy[`save:${key}`];
      return { busy };
    });
  }

  async function writeWith(key: string, write: () => Promise<DocumentState>): Promise<boolean> {
    setBusy(key, true);
    try {
      get().applyState(await write());
      return true;
    } catch {
      get().showToast("errors.saveFailed");
      return false;
    } finally {
      setBusy(key, false);
    }
  }

  return {
    tabs: [],
    active: null,
    sidebar: "thumbnails",
    panel: null,
    password: null,
    unsaved: null,
    busy: {},
    toast: null,
    panelFocus: 0,
    justOpened: null,

    openPaths(paths) {
      const run = openQueue.then(async () => {
        for (const path of paths) await openOne(path);
      });
      openQueue = run.catch(() => undefined);
      return run;
    },

    async openWithDialog() {
      const paths = await openDialog({ multiple: true, directory: false, filters: [{ name: "PDF", extensions: ["pdf"] }] });
      if (paths.length > 0) await get().openPaths(paths);
    },

    answerPassword(text) {
      passwordAnswer?.(text);
    },

    activate(key) {
      if (tabOf(key)) set({ active: key });
    },

    async closeTab(key) {
      const run = unsavedQueue.then(async () => {
        const tab = tabOf(key);
        if (!tab) return true;
        if (tab.doc.dirty) {
          const choice = await askUnsaved(key);
          if (choice === "cancel") return false;
          if (choice === "save" && !(await get().save(key))) return false;
        }
        const current = tabOf(key);
        if (!current) return true;
        await client.pdfClose(current.doc.id).catch(() => undefined);
        set((s) => {
          const at = s.tabs.findIndex((t) => t.key === key);
          if (at < 0) return s;
          const tabs = s.tabs.filter((t) => t.key !== key);
          const active = s.active !== key ? s.active : (tabs[Math.min(at, tabs.length - 1)]?.key ?? null);
          return { tabs, active };
        });
        return true;
      });
      unsavedQueue = run.catch(() => undefined);
      return run;
    },

    confirmQuit() {
      const run = unsavedQueue.then(async () => {
        const dirty = get().tabs.filter((tab) => tab.doc.dirty).map((tab) => tab.key);
        for (const key of dirty) {
          if (!tabOf(key)) continue;
          const choice = await askUnsaved(key);
          if (choice === "cancel") return false;
          if (choice === "save" && !(await get().save(key))) return false;
        }
        return true;
      });
      unsavedQueue = run.catch(() => undefined);
      return run;
    },

    answerUnsaved(choice) {
      unsavedAnswer?.(choice);
    },

    setView(key, view) {
      const next = view.zoom === undefined ? view : { ...view, zoom: clampZoom(view.zoom) };
      set((s) => ({ tabs: s.tabs.map((tab) => (tab.key === key ? { ...tab, view: { ...tab.view, ...next } } : tab)) }));
    },

    goToPage(key, page, offsetY) {
      const tab = tabOf(key);
      if (!tab) return;
      const target = Math.max(0, Math.min(Math.round(page), tab.doc.pageCount - 1));
      const nav = offsetY === undefined ? { page: target, seq: ++navCounter } : { page: target, offsetY, seq: ++navCounter };
      set((s) => ({
        tabs: s.tabs.map((t) => (t.key === key ? { ...t, view: { ...t.view, page: target }, nav } : t)),
      }));
    },

    async save(key) {
      const tab = tabOf(key);
      if (!tab) return false;
      if (tab.doc.path === null) return get().saveAs(key);
      if (!(await runSaveGuards(key))) return false;
      return writeWith(key, () => client.pdfSave(tab.doc.id));
    },

    async saveAs(key) {
      const tab = tabOf(key);
      if (!tab || !(await runSaveGuards(key))) return false;
      const chosen = await saveDialog({
        defaultPath: tab.doc.path ?? tab.doc.name,
        filters: [{ name: "PDF", extensions: ["pdf"] }],
      });
      if (chosen === null) return false;
      const path = withPdfExtension(chosen);
      const saved = await writeWith(key, () => client.pdfSaveAs(tab.doc.id, path));
      if (saved) {
        const doc = tabOf(key)?.doc;
        if (doc) void client.libraryTouch(path, doc.name, doc.pageCount).catch(() => undefined);
      }
      return saved;
    },

    async toggleBookmark(key) {
      const tab = tabOf(key);
      if (!tab || tab.doc.path === null) return;
      try {
        const bookmarks = await client.bookmarksToggle(tab.doc.path, tab.view.page);
        set((s) => ({ tabs: s.tabs.map((t) => (t.key === key ? { ...t, bookmarks } : t)) }));
      } catch {
        // The tab keeps its list.
      }
    },

    applyState(state) {
      set((s) => ({
        tabs: s.tabs.map((tab) =>
          tab.doc.id !== state.id
            ? tab
            : { ...tab, doc: state, view: { ...tab.view, page: Math.max(0, Math.min(tab.view.page, state.pageCount - 1)) } },
        ),
      }));
    },

    async undo(key) {
      const tab = tabOf(key);
      if (!tab?.doc.canUndo) return;
      try {
        get().applyState(await client.pdfUndo(tab.doc.id));
      } catch {
        // A failing undo changes nothing and shows nothing.
      }
    },

    async redo(key) {
      const tab = tabOf(key);
      if (!tab?.doc.canRedo) return;
      try {
        get().applyState(await client.pdfRedo(tab.doc.id));
      } catch {
        // As undo.
      }
    },

    toggleSidebar: (id) => set((s) => ({ sidebar: s.sidebar === id ? null : id })),
    togglePanel: (id) => set((s) => ({ panel: s.panel === id ? null : id })),
    openPanel: (id) => set((s) => ({ panel: id, panelFocus: s.panelFocus + 1 })),

    showToast(key, params) {
      const id = ++toastCounter;
      set({ toast: params ? { id, key, params } : { id, key } });
      setTimeout(() => {
        if (get().toast?.id === id) set({ toast: null });
      }, TOAST_MS);
    },
  };
});

export const DocumentStore = useDocumentStore;

/** For code outside components. */
export const showToast = (key: string, params?: TextParams) => useDocumentStore.getState().showToast(key, params);

export function useActiveTab(): DocumentTab | null {
  return useDocumentStore((s) => s.tabs.find((tab) => tab.key === s.active) ?? null);
}
