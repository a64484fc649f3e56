// The annotation tool's state, shared by the annotation panel, the signing
// panel and the annotation page layer, and the commands that change a
// document's annotations. Annotations live in the PDF: every change is one
// back-end command, and the list is read back per document revision.
import { claimPagePointer } from "../tools/pagePointer";
import { useEffect } from "react";
import { create } from "zustand";
import { errorKeyOf } from "../client/errors";
import { pdfAnnotateAdd, pdfAnnotateDelete, pdfAnnotateList, pdfAnnotateUpdate } from "../client/commands";
import type { AnnotationInfo, AnnotationSpec, DocumentId, DocumentState, Rect } from "../client/types";
import { showToast, useDocumentStore } from "../documents/documentStore";
import type { SignatureInfo } from "../sign/signatureTypes";
import type { Tool, ToolStyle } from "./annotateStyles";

export interface FreeTextDraft {
  tabKey: string;
  page: number;
  rect: Rect;
  text: string;
  /** Set when the box edits an existing annotation. */
  id?: string;
  fontSize?: number;
  color?: string;
}

export type Placing = { kind: "signature" | "initials"; signature: SignatureInfo } | { kind: "date" };

export interface AnnotationList {
  revision: number;
  items: AnnotationInfo[];
}

export interface AnnotateState {
  tool: Tool;
  styles: Partial<Record<Tool, Partial<ToolStyle>>>;
  stamp: string;
  selected: { tabKey: string; id: string } | null;
  draft: FreeTextDraft | null;
  placing: Placing | null;
  /** When the comment box was last asked to take the focus (milliseconds). */
  focusContents: number;
  busy: boolean;
  lists: Readonly<Record<number, AnnotationList>>;
  signatures: SignatureInfo[] | null;
}

export const initialAnnotateState: AnnotateState = {
  tool: "select",
  styles: {},
  stamp: "Approved",
  selected: null,
  draft: null,
  placing: null,
  focusContents: 0,
  busy: false,
  lists: {},
  signatures: null,
};

export const useAnnotateStore = create<AnnotateState>(() => initialAnnotateState);
export const AnnotateStore = useAnnotateStore;

/** Chooses a tool: the selection and the free-text box go. */
export function chooseTool(tool: Tool): void {
  useAnnotateStore.setState({ tool, selected: null, draft: null });
}

export function setToolStyle(tool: Tool, change: Partial<ToolStyle>): void {
  useAnnotateStore.setState((s) => ({ styles: { ...s.styles, [tool]: { ...s.styles[tool], ...change } } }));
}

const ANNOTATE_ERROR_KEYS: Readonly<Record<string, string>> = {
  NO_TEXT_SELECTED: "annotate.noText",
  IMAGE_UNSUPPORTED: "annotate.badImage",
  IMAGE_INVALID: "annotate.badImage",
};

const isState = (value: unknown): value is DocumentState =>
  typeof value === "object" && value !== null && "revision" in value && "pageCount" in value;

/**
 * Runs one annotation command: busy while it runs, the answer's document state applied; a failure
 * shows its text and gives null.
 */
export async function runAnnotationCommand<T>(run: () => Promise<T>): Promise<T | null> {
  useAnnotateStore.setState({ busy: true });
  try {
    const answer = await run();
    const state = isState(answer) ? answer : (answer as { state?: unknown } | null)?.state;
    if (isState(state)) useDocumentStore.getState().applyState(state);
    return answer;
  } catch (error) {
    showToast(errorKeyOf(error, ANNOTATE_ERROR_KEYS, "annotate.failed"));
    return null;
  } finally {
    useAnnotateStore.setState({ busy: false });
  }
}

const docOf = (tabKey: string) => useDocumentStore.getState().tabs.find((t) => t.key === tabKey)?.doc.id ?? null;

/** Adds an annotation on the tab's page; its id, selected unless `select` is false, or null. */
export async function addAnnotation(tabKey: string, page: number, spec: AnnotationSpec, select = true): Promise<string | null> {
  const doc = docOf(tabKey);
  if (doc === null) return null;
  const answer = await runAnnotationCommand(() => pdfAnnotateAdd(doc, page, spec));
  if (!answer) return null;
  if (select) useAnnotateStore.setState({ selected: { tabKey, id: answer.id } });
  return answer.id;
}

/** Sends the fields of `spec` that change; true on success. */
export async function updateAnnotation(tabKey: string, id: string, spec: AnnotationSpec): Promise<boolean> {
  const doc = docOf(tabKey);
  if (doc === null) return false;
  return (await runAnnotationCommand(() => pdfAnnotateUpdate(doc, id, spec))) !== null;
}

/** The tab's selected annotation id, or null (a selection made on another tab is not this tab's). */
export function selectedOn(state: AnnotateState, tabKey: string): string | null {
  return state.selected?.tabKey === tabKey ? state.selected.id : null;
}

/**
 * Deletes the tab's selected annotation; the selection goes before the command answers. A
 * selection made on another tab is left alone.
 */
export async function deleteSelectedAnnotation(tabKey: string): Promise<void> {
  const id = selectedOn(useAnnotateStore.getState(), tabKey);
  if (id === null) return;
  useAnnotateStore.setState({ selected: null });
  const doc = docOf(tabKey);
  if (doc === null) return;
  await runAnnotationCommand(() => pdfAnnotateDelete(doc, [id]));
}

/** A selection belongs to its tab: one made on another tab goes when a panel turns to this one. */
export function dropOtherTabsSelection(tabKey: string): void {
  const { selected } = useAnnotateStore.getState();
  if (selected && selected.tabKey !== tabKey) useAnnotateStore.setState({ selected: null });
}

const pendingLists = new Map<string, Promise<void>>();

/**
 * Reads the document's annotations of `revision` unless the stored list has that revision. One
 * request per document and revision; an answer never replaces the list of a later revision, and a
 * failure changes nothing.
 */
export function loadAnnotationList(doc: DocumentId, revision: number): Promise<void> {
  if (useAnnotateStore.getState().lists[doc]?.revision === revision) return Promise.resolve();
  const key = `${doc}:${revision}`;
  const pending = pendingLists.get(key);
  if (pending) return pending;
  const request = pdfAnnotateList(doc)
    .then(
      (items) =>
        useAnnotateStore.setState((s) => {
          const known = s.lists[doc];
          if (known && known.revision >= revision) return s;
          return { lists: { ...s.lists, [doc]: { revision, items } } };
        }),
      () => undefined,
    )
    .finally(() => pendingLists.delete(key));
  pendingLists.set(key, request);
  return request;
}

/** The annotation list of a document (possibly of an older revision while the new one loads). */
export function useAnnotationList(doc: DocumentId | null): AnnotationInfo[] {
  return useAnnotateStore((s) => (doc === null ? EMPTY : s.lists[doc]?.items ?? EMPTY));
}
const EMPTY: AnnotationInfo[] = [];

/** The document's annotations, read for `revision` while `enabled`; the older list shows meanwhile. */
export function useAnnotations(doc: DocumentId | null, revision: number, enabled: boolean): AnnotationInfo[] {
  useEffect(() => {
    if (enabled && doc !== null) void loadAnnotationList(doc, revision);
  }, [doc, revision, enabled]);
  return useAnnotationList(doc);
}

/** The annotation tool's state for a fresh start (tests). */
export function resetAnnotateStore(): void {
  pendingLists.clear();
  useAnnotateStore.setState(initialAnnotateState, true);
}

// The form layer steps aside while a drawing tool is chosen in the annotation
// panel or the signing panel places something, so presses reach this layer.
useAnnotateStore.subscribe((state) =>
  claimPagePointer(state.placing ? "sign" : state.tool !== "select" ? "annotate" : null),
);
