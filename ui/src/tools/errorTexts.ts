// The texts a failed command shows: each code the back end answers with
// maps to a text key, and a code without an entry shows the area's own
// failure text, so a toast never shows a raw code or nothing.
import { errorCodeOf, errorKeyOf } from "../client/errors";
import type { DocumentState } from "../client/types";
import { showToast, useDocumentStore } from "../documents/documentStore";

/** Failures any tool can meet: a closed document, a page or file that is not there, a damaged file. */
export const COMMON_ERROR_KEYS: Readonly<Record<string, string>> = {
  DOCUMENT_NOT_FOUND: "tools.documentClosed",
  PAGE_OUT_OF_RANGE: "tools.pageOutOfRange",
  NO_PAGES: "tools.noPages",
  FILE_NOT_FOUND: "tools.fileNotFound",
  FOLDER_NOT_FOUND: "tools.fileNotFound",
  READ_FAILED: "tools.readFailed",
  FILE_EXISTS: "tools.fileExists",
  FILE_TOO_LARGE: "tools.tooLarge",
  RENDER_TOO_LARGE: "tools.tooLarge",
  PDFIUM_ERROR: "tools.damaged",
  PDF_PARSE_FAILED: "tools.damaged",
  PDF_REWRITE_FAILED: "tools.damaged",
  PDF_DAMAGED: "tools.damaged",
  PDFIUM_UNAVAILABLE: "errors.engine",
};

/** The content-edit panel and layer, the page organiser and the stamp panel. */
export const editErrorKeys: Readonly<Record<string, string>> = {
  ...COMMON_ERROR_KEYS,
  FONT_MISSING_GLYPHS: "edit.errors.fontGlyphs",
  FONT_UNAVAILABLE: "edit.errors.fontGlyphs",
  PAGE_CONTENT_UNFINISHED: "edit.errors.unfinished",
  UNSUPPORTED_IMAGE: "edit.errors.image",
  IMAGE_UNSUPPORTED: "edit.errors.image",
  IMAGE_INVALID: "edit.errors.image",
  IMAGE_TOO_LARGE: "edit.errors.image",
  INVALID_URI: "edit.errors.uri",
  CONTENT_EDIT_UNSAFE: "edit.errors.unsafe",
  VERTICAL_TEXT_UNSUPPORTED: "edit.errors.vertical",
  CANNOT_DELETE_ALL_PAGES: "organize.errors.allPages",
  INVALID_RANGES: "organize.errors.ranges",
  NO_BOOKMARKS: "organize.errors.noBookmarks",
  PASSWORD_REQUIRED: "organize.errors.password",
  PASSWORD_INCORRECT: "organize.errors.password",
  NOT_A_PDF: "organize.errors.notPdf",
  NO_FILES: "organize.errors.notPdf",
  INVALID_MARGINS: "organize.errors.margins",
  INVALID_PAGE_SIZE: "organize.errors.margins",
  NOTHING_TO_REMOVE: "stamp.errors.nothing",
  EMPTY_TEXT: "stamp.errors.empty",
  EMPTY_WATERMARK: "stamp.errors.empty",
  SAVE_FAILED: "tools.writeFailed",
  WRITE_FAILED: "tools.writeFailed",
};

/** The redaction, hidden-information, security, comparison and size-reduction panels. */
export const toolErrorKeys: Readonly<Record<string, string>> = {
  ...COMMON_ERROR_KEYS,
  DOCUMENT_CHANGED: "tools.changed",
  INVALID_PATTERN: "redact.invalidPattern",
  NO_MARKS: "redact.noMarks",
  WRITE_FAILED: "tools.writeFailed",
  SAVE_FAILED: "tools.writeFailed",
  SAME_DOCUMENT: "compare.same",
  PERMISSIONS_PASSWORD_REQUIRED: "security.needPermissionsPassword",
  OWNER_PASSWORD_REQUIRED: "security.needCurrentPassword",
  PASSWORD_INCORRECT: "security.wrongPassword",
  NOT_ENCRYPTED: "security.notEncrypted",
  NOTHING_TO_REMOVE: "sanitize.none",
};

const has = (table: Readonly<Record<string, string>>, code: string) =>
  Object.prototype.hasOwnProperty.call(table, code);

/** The tool panels' text key for a code, else the caller's fallback. */
export function toolErrorKey(code: string, fallback: string): string {
  return has(toolErrorKeys, code) ? toolErrorKeys[code] : fallback;
}

/** Shows the edit text of a failed command's code, else "Could not change the document". */
export function showEditError(error: unknown): void {
  showToast(errorKeyOf(error, editErrorKeys, "edit.failed"));
}

/**
 * Sends one command that answers with a document state: on success the state
 * is applied to its tab and returned; on failure the edit error is shown and
 * the result is null.
 */
export async function runEditCommand(call: () => Promise<DocumentState>): Promise<DocumentState | null> {
  let state: DocumentState;
  try {
    state = await call();
  } catch (error) {
    showEditError(error);
    return null;
  }
  useDocumentStore.getState().applyState(state);
  return state;
}

export { errorCodeOf };
