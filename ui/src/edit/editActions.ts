// The edits the layer and the panel send. Each is one command of the back end
// and so one undo step; a failure shows the edit error and changes nothing.
import {
  pdfContentAddText,
  pdfContentDelete,
  pdfContentEditText,
  pdfContentTransform,
  pdfContentWhiteout,
} from "../client/commands";
import type { DocumentId, DocumentState, Rect, TextChange } from "../client/types";
import { showToast, useDocumentStore } from "../documents/documentStore";
import { runEditCommand, showEditError } from "../tools/errorTexts";
import { contentObjectCache } from "./contentObjectCache";
import { useEditStore, type TextDraft } from "./editStore";
import { draftCommit } from "./textDraft";

/**
 * Sends a retype or restyle of a text object directly: its state is applied,
 * and a font replaced for missing characters is told in a toast.
 */
export async function editText(doc: DocumentId, page: number, index: number, change: TextChange): Promise<DocumentState | null> {
  try {
    const { state, method } = await pdfContentEditText(doc, page, index, change);
    useDocumentStore.getState().applyState(state);
    if (method === "replaced") showToast("edit.replacedFont");
    return state;
  } catch (error) {
    showEditError(error);
    return null;
  }
}

/** Closes the text box and sends what it holds (nothing for blank or unchanged text). */
export async function commitDraft(doc: DocumentId, draft: TextDraft, text: string): Promise<void> {
  const store = useEditStore.getState();
  if (store.draft === draft) useEditStore.setState({ draft: null });
  const commit = draftCommit(draft, text, store);
  if (commit.kind === "edit") await editText(doc, draft.page, commit.index, { text: commit.text });
  else if (commit.kind === "add") await runEditCommand(() => pdfContentAddText(doc, draft.page, commit.spec));
}

/** Restyles a text object with its current text and one new value, then reads the page's new object list. */
export async function restyleText(doc: DocumentId, page: number, index: number, change: TextChange): Promise<void> {
  const state = await editText(doc, page, index, change);
  if (state) await contentObjectCache.read(doc, state.revision, page);
}

export const transformObject = (doc: DocumentId, page: number, index: number, rect: Rect) =>
  runEditCommand(() => pdfContentTransform(doc, page, index, rect));

export const whiteout = (doc: DocumentId, page: number, rect: Rect) =>
  runEditCommand(() => pdfContentWhiteout(doc, page, rect));

/** Clears the selection first, then deletes the object. */
export function deleteSelected(doc: DocumentId): Promise<DocumentState | null> {
  const selected = useEditStore.getState().selected;
  if (!selected) return Promise.resolve(null);
  useEditStore.setState({ selected: null });
  return runEditCommand(() => pdfContentDelete(doc, selected.page, selected.index));
}
