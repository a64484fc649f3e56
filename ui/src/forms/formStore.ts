// The form fields of each open document, read back by revision, the
// pending focus request of Tab and of the panel's list, and the one runner
// of every form command.
import { create } from "zustand";
import { pdfFormsList } from "../client/commands";
import { errorCodeOf } from "../client/errors";
import type { DocumentId, DocumentState, FormField } from "../client/types";
import { useDocumentStore } from "../documents/documentStore";

export interface FormList {
  revision: number;
  fields: FormField[];
}

export interface FocusRequest {
  tabKey: string;
  widget: string;
  seq: number;
}

interface FormStoreState {
  lists: Readonly<Record<number, FormList>>;
  focus: FocusRequest | null;
  busy: boolean;
}

export const useFormStore = create<FormStoreState>(() => ({ lists: {}, focus: null, busy: false }));

const pending = new Map<string, Promise<void>>();

/**
 * Reads the field list of the document at that revision unless it is held
 * already; one request per (doc, revision), an answer stored only when no
 * later revision's list arrived first, a failure leaving the old list.
 */
export function loadFormList(doc: DocumentId, revision: number): Promise<void> {
  const held = useFormStore.getState().lists[doc];
  if (held && held.revision === revision) return Promise.resolve();
  const key = `${doc}:${revision}`;
  const waiting = pending.get(key);
  if (waiting) return waiting;
  const request = pdfFormsList(doc)
    .then(
      (fields) => {
        const lists = useFormStore.getState().lists;
        const current = lists[doc];
        if (current && current.revision > revision) return;
        useFormStore.setState({ lists: { ...lists, [doc]: { revision, fields } } });
      },
      () => undefined,
    )
    .finally(() => pending.delete(key));
  pending.set(key, request);
  return request;
}

/**
 * The field's value as the back end holds it at `revision`, from that revision's field list (read
 * first when another revision's list is held); the held list's value when it cannot be read, and
 * undefined when no list has the field.
 */
export async function storedFieldValue(doc: DocumentId, revision: number, field: string): Promise<string | undefined> {
  await loadFormList(doc, revision);
  return useFormStore.getState().lists[doc]?.fields.find((f) => f.id === field)?.value;
}

/** Forgets the list of a closed document. */
export function dropFormList(doc: DocumentId): void {
  const lists = { ...useFormStore.getState().lists };
  if (!(doc in lists)) return;
  delete lists[doc];
  useFormStore.setState({ lists });
}

const FORM_ERROR_KEYS: Readonly<Record<string, string>> = {
  NOTHING_TO_FLATTEN: "forms.nothingToFlatten",
  FIELD_READ_ONLY: "forms.readOnly",
};

export function formErrorKey(code: string): string {
  return FORM_ERROR_KEYS[code] ?? "forms.failed";
}

/** Sends one form command: busy while it runs, its state applied, a failure shown as a toast. */
export async function runFormCommand(call: () => Promise<DocumentState>): Promise<DocumentState | null> {
  useFormStore.setState({ busy: true });
  try {
    const state = await call();
    useDocumentStore.getState().applyState(state);
    return state;
  } catch (error) {
    useDocumentStore.getState().showToast(formErrorKey(errorCodeOf(error)));
    return null;
  } finally {
    useFormStore.setState({ busy: false });
  }
}

/** Asks the layer of the widget's page to focus it once that page is drawn. */
export function requestWidgetFocus(tabKey: string, widget: string): void {
  useFormStore.setState({ focus: { tabKey, widget, seq: Date.now() } });
}

export function clearWidgetFocus(request: FocusRequest): void {
  if (useFormStore.getState().focus === request) useFormStore.setState({ focus: null });
}

/** The fields of the tab's document as last read, or null before the first list arrives. */
export function useFormFields(doc: DocumentId | null): FormField[] | null {
  return useFormStore((s) => (doc === null ? null : s.lists[doc]?.fields ?? null));
}
