// One thin typed function per back-end command. Each builds the argument
// object exactly as the command reads it: `doc` is a DocumentId, pages are
// 0-based, a channel argument is "onEvent".
import { call, callBytes, callStreaming, forgetSearchChannel } from "./call";
import type * as T from "./types";

type State = T.DocumentState;
type Doc = T.DocumentId;

// --- Application shell -------------------------------------------------------
export const openedFilesTake = () => call<string[]>("opened_files_take");
export const libraryRecent = () => call<T.RecentFile[]>("library_recent");
export const libraryTouch = (path: string, name: string, pageCount: number) =>
  call<number>("library_touch", { path, name, pageCount });
export const libraryLastPage = (path: string, page: number) => call<null>("library_last_page", { path, page });
export const libraryForget = (path: string) => call<null>("library_forget", { path });
export const libraryClearRecent = () => call<null>("library_clear_recent");
export const bookmarksGet = (path: string) => call<number[]>("bookmarks_get", { path });
export const bookmarksToggle = (path: string, page: number) => call<number[]>("bookmarks_toggle", { path, page });
export const appInfo = () => call<T.AppInfo>("app_info");
export const appLicenses = () => call<string>("app_licenses");
export const printWindow = () => call<null>("print_window");

// --- Document engine -----------------------------------------------------------
export const pdfOpen = (path: string, password?: string | null) =>
  call<State>("pdf_open", { path, password: password ?? null });
export const pdfClose = (doc: Doc) => call<boolean>("pdf_close", { doc });
export const pdfSave = (doc: Doc) => call<State>("pdf_save", { doc });
export const pdfSaveAs = (doc: Doc, path: string) => call<State>("pdf_save_as", { doc, path });
export const pdfUndo = (doc: Doc) => call<State>("pdf_undo", { doc });
export const pdfRedo = (doc: Doc) => call<State>("pdf_redo", { doc });

export interface RenderRequest {
  doc: Doc;
  page: number;
  scale: number;
  tile?: T.Rect | null;
  format?: T.RenderFormat;
  ticket?: T.RenderTicket | null;
  priority?: T.RenderPriority;
}
/** Raw bytes: [u32 LE width][u32 LE height][RGBA] for "rgba", a PNG file for "png". */
export const pdfRender = (request: RenderRequest, into?: Uint8Array) =>
  callBytes(
    "pdf_render",
    {
      doc: request.doc,
      page: request.page,
      scale: request.scale,
      tile: request.tile ?? null,
      format: request.format ?? "rgba",
      ticket: request.ticket ?? null,
      priority: request.priority ?? "visible",
    },
    into,
  );
export const pdfRenderCancel = (tickets: T.RenderTicket[]) => call<number>("pdf_render_cancel", { tickets });
export const pdfOutline = (doc: Doc) => call<T.OutlineEntry[]>("pdf_outline", { doc });
export const pdfLinks = (doc: Doc, page: number) => call<T.PageLink[]>("pdf_links", { doc, page });
export const pdfInfo = (doc: Doc) => call<T.DocumentInfo>("pdf_info", { doc });
export const pdfPageText = (doc: Doc, page: number) => call<T.PageText>("pdf_page_text", { doc, page });
export const pdfSearchStart = (
  doc: Doc,
  query: string,
  options: T.SearchOptions,
  fromPage: number,
  onEvent: (event: T.SearchEvent) => void,
) => callStreaming<T.SearchEvent>("pdf_search_start", { doc, query, options, fromPage }, onEvent);
export const pdfSearchCancel = (search: number) => {
  forgetSearchChannel(search);
  return call<null>("pdf_search_cancel", { search });
};
export const pdfJobCancel = (job: T.JobId) => call<boolean>("pdf_job_cancel", { job });

// --- Page organisation -------------------------------------------------------
export const pdfPagesRotate = (doc: Doc, pages: number[], degrees: number) =>
  call<State>("pdf_pages_rotate", { doc, pages, degrees });
export const pdfPagesDelete = (doc: Doc, pages: number[]) => call<State>("pdf_pages_delete", { doc, pages });
export const pdfPagesReorder = (doc: Doc, order: number[]) => call<State>("pdf_pages_reorder", { doc, order });
export const pdfPagesInsertBlank = (doc: Doc, at: number, width: number, height: number) =>
  call<State>("pdf_pages_insert_blank", { doc, at, width, height });
export const pdfPagesInsertFiles = (doc: Doc, at: number, paths: string[]) =>
  call<{ state: State; inserted: number }>("pdf_pages_insert_files", { doc, at, paths, password: null });
export const pdfPagesDuplicate = (doc: Doc, pages: number[]) => call<State>("pdf_pages_duplicate", { doc, pages });
export const pdfPagesExtract = (doc: Doc, pages: number[], path: string) =>
  call<null>("pdf_pages_extract", { doc, pages, path });
export const pdfPagesSplit = (doc: Doc, mode: T.SplitMode, dir: string) =>
  call<string[]>("pdf_pages_split", { doc, mode, dir });
export const pdfPagesCrop = (doc: Doc, pages: number[], margins: T.Margins) =>
  call<State>("pdf_pages_crop", { doc, pages, margins });
export const pdfPagesResize = (doc: Doc, pages: number[], width: number, height: number) =>
  call<State>("pdf_pages_resize", { doc, pages, width, height });
export const pdfMergeFiles = (paths: string[], path: string) => call<State>("pdf_merge_files", { paths, path });

// --- Content editing and stamps ------------------------------------------------
export const pdfContentObjects = (doc: Doc, page: number) =>
  call<T.ContentObject[]>("pdf_content_objects", { doc, page });
export const pdfContentAddText = (doc: Doc, page: number, spec: T.NewText) =>
  call<State>("pdf_content_add_text", { doc, page, spec });
export const pdfContentEditText = (doc: Doc, page: number, index: number, change: T.TextChange) =>
  call<{ state: State; method: "inPlace" | "replaced" }>("pdf_content_edit_text", { doc, page, index, change });
export const pdfContentTransform = (doc: Doc, page: number, index: number, rect: T.Rect) =>
  call<State>("pdf_content_transform", { doc, page, index, rect });
export const pdfContentDelete = (doc: Doc, page: number, index: number) =>
  call<State>("pdf_content_delete", { doc, page, index });
export const pdfContentAddImage = (doc: Doc, page: number, path: string) =>
  call<State>("pdf_content_add_image", { doc, page, path, rect: null });
export const pdfContentReplaceImage = (doc: Doc, page: number, index: number, path: string) =>
  call<State>("pdf_content_replace_image", { doc, page, index, path });
export const pdfContentWhiteout = (doc: Doc, page: number, rect: T.Rect) =>
  call<State>("pdf_content_whiteout", { doc, page, rect, color: null });
export const pdfContentAddLink = (
  doc: Doc,
  page: number,
  link: { rect: T.Rect; uri?: string | null; targetPage?: number | null },
) =>
  call<State>("pdf_content_add_link", {
    doc,
    page,
    link: { rect: link.rect, uri: link.uri ?? null, targetPage: link.targetPage ?? null },
  });
export const pdfStampText = (doc: Doc, options: T.TextStamp) => call<State>("pdf_stamp_text", { doc, options });
export const pdfStampWatermark = (doc: Doc, options: T.Watermark) =>
  call<State>("pdf_stamp_watermark", { doc, options });
export const pdfStampBackground = (doc: Doc, color: string, pages: number[] | null) =>
  call<State>("pdf_stamp_background", { doc, color, pages });
export const pdfStampRemove = (doc: Doc, kinds: T.StampKind[]) => call<State>("pdf_stamp_remove", { doc, kinds });
export const pdfStampList = (doc: Doc) => call<T.StampKind[]>("pdf_stamp_list", { doc });

// --- Forms ---------------------------------------------------------------------
export const pdfFormsList = (doc: Doc) => call<T.FormField[]>("pdf_forms_list", { doc });
export const pdfFormsSet = (doc: Doc, field: string, input: T.FieldInput) =>
  call<State>("pdf_forms_set", { doc, field, input });
export const pdfFormsReset = (doc: Doc) => call<State>("pdf_forms_reset", { doc });
export const pdfFormsFlatten = (doc: Doc, annotations: boolean) =>
  call<State>("pdf_forms_flatten", { doc, annotations });

// --- Annotations and signatures ------------------------------------------------
export const pdfAnnotateList = (doc: Doc) => call<T.AnnotationInfo[]>("pdf_annotate_list", { doc });
export const pdfAnnotateAdd = (doc: Doc, page: number, spec: T.AnnotationSpec) =>
  call<{ state: State; id: string }>("pdf_annotate_add", { doc, page, spec });
export const pdfAnnotateUpdate = (doc: Doc, id: string, spec: T.AnnotationSpec) =>
  call<State>("pdf_annotate_update", { doc, id, spec });
export const pdfAnnotateDelete = (doc: Doc, ids: string[]) => call<State>("pdf_annotate_delete", { doc, ids });
export const signaturesList = () => call<T.SignatureInfo[]>("signatures_list");
export const signaturesAdd = (kind: T.SignatureKind, png: string) =>
  call<T.SignatureInfo[]>("signatures_add", { kind, png });
export const signaturesRemove = (id: string) => call<T.SignatureInfo[]>("signatures_remove", { id });

// --- Redaction and sanitising --------------------------------------------------
export const pdfRedactFindStart = (
  doc: Doc,
  query: T.FindQuery,
  onEvent: (event: T.JobEvent<{ result: T.Mark[] }>) => void,
) => callStreaming("pdf_redact_find_start", { doc, query }, onEvent);
export const pdfRedactRects = (doc: Doc, page: number, ranges: [number, number][]) =>
  call<T.Rect[]>("pdf_redact_rects", { doc, page, ranges });
export const pdfRedactAnalyze = (doc: Doc, marks: { page: number; rects: T.Rect[] }[]) =>
  call<{ page: number; reasons: ("content" | "text" | "image")[] }[]>("pdf_redact_analyze", { doc, marks });
export const pdfRedactApplyStart = (
  doc: Doc,
  marks: T.Mark[],
  options: T.ApplyOptions,
  onEvent: (event: T.JobEvent<{ result: T.RedactResult }>) => void,
) => callStreaming("pdf_redact_apply_start", { doc, marks, options }, onEvent);
export const pdfRedactRemaining = (doc: Doc, texts: string[]) =>
  call<T.RemainingPlace[]>("pdf_redact_remaining", { doc, texts });
export const pdfRedactRemoveRemaining = (doc: Doc, texts: string[]) =>
  call<{ state: State; remaining: T.RemainingPlace[] }>("pdf_redact_remove_remaining", { doc, texts });
export const pdfRedactHiddenInfo = (doc: Doc) => call<T.HiddenInfo>("pdf_redact_hidden_info", { doc });
export const pdfRedactSanitize = (doc: Doc, options: T.SanitizeOptions) =>
  call<{ state: State; removed: T.HiddenInfo }>("pdf_redact_sanitize", { doc, options });

// --- Optimisation and security -------------------------------------------------
export const pdfSecurityInfo = (doc: Doc) => call<T.SecurityInfo>("pdf_security_info", { doc });
export const pdfSecurityApply = (doc: Doc, options: T.SecurityOptions) =>
  call<State>("pdf_security_apply", { doc, options });
export const pdfOptimizeStart = (
  doc: Doc,
  options: T.OptimizeOptions,
  onEvent: (event: T.JobEvent<{ result: T.OptimizeResult }>) => void,
) => callStreaming("pdf_optimize_start", { doc, options }, onEvent);

// --- Text recognition ----------------------------------------------------------
export const pdfOcrInfo = () => call<T.OcrInfo>("pdf_ocr_info");
export const pdfOcrStart = (doc: Doc, options: T.OcrOptions, onEvent: (event: T.JobEvent<T.FileJobDone>) => void) =>
  callStreaming("pdf_ocr_start", { doc, options }, onEvent);

// --- Conversion and export -----------------------------------------------------
export const pdfExportStart = (
  doc: Doc,
  options: T.ExportOptions,
  path: string,
  onEvent: (event: T.JobEvent<T.FileJobDone>) => void,
) => callStreaming("pdf_export_start", { doc, options, path }, onEvent);
export const pdfImagesToPdfStart = (
  images: string[],
  path: string,
  onEvent: (event: T.JobEvent<T.FileJobDone>) => void,
  pageSize?: string,
) => callStreaming("pdf_images_to_pdf_start", { images, path, pageSize: pageSize ?? "a4" }, onEvent);

// --- Comparison ----------------------------------------------------------------
export const pdfCompareStart = (
  a: Doc,
  b: Doc,
  options: { visual?: boolean },
  onEvent: (event: T.JobEvent<{ result: T.CompareResult }>) => void,
) => callStreaming("pdf_compare_start", { a, b, options: { visual: options.visual ?? true } }, onEvent);
export const pdfCompareOverlay = (a: Doc, pageA: number, b: Doc, pageB: number, scale: number) =>
  callBytes("pdf_compare_overlay", { a, pageA, b, pageB, scale });
export const pdfCompareReportStart = (
  a: Doc,
  b: Doc,
  result: T.CompareResult,
  labels: T.ReportLabels,
  path: string,
  onEvent: (event: T.JobEvent<{ result: string }>) => void,
) => callStreaming("pdf_compare_report_start", { a, b, result, labels, path }, onEvent);

// --- Updater ---------------------------------------------------------------------
export const updateCheck = () => call<T.UpdateInfo>("update_check");
export const updateDownload = () => call<null>("update_download");
export const updateInstall = () => call<null>("update_install");
