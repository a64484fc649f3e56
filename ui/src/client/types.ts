// The shapes the back end sends and takes, as the interface reads them.

export type DocumentId = number;
export type JobId = number;
export type RenderTicket = number;

/** A rectangle in view space: points at scale 1, origin top left, y down. */
export interface Rect {
  x: number;
  y: number;
  w: number;
  h: number;
}

export interface CommandError {
  code: string;
  message: string;
}

export interface DocumentState {
  id: DocumentId;
  name: string;
  path: string | null;
  revision: number;
  pageCount: number;
  pageSizes: [number, number][];
  dirty: boolean;
  canUndo: boolean;
  canRedo: boolean;
  undoLabel: string | null;
  redoLabel: string | null;
  encrypted: boolean;
  fileSize: number;
}

/** Events of a background job's channel; P is the payload of "done". */
export type JobEvent<P = Record<string, unknown>> =
  | { type: "progress"; done: number; total: number }
  | ({ type: "done" } & P)
  | { type: "failed"; code: string }
  | { type: "cancelled" };

// --- Application shell -------------------------------------------------------

export interface RecentFile {
  path: string;
  name: string;
  openedAt: number;
  pageCount: number;
  lastPage: number;
  exists: boolean;
}

export interface AppInfo {
  version: string;
  pdfium: string | null;
  dataDir: string;
}

// --- Document engine -----------------------------------------------------------

export interface DocumentInfo {
  title: string | null;
  author: string | null;
  subject: string | null;
  keywords: string | null;
  creator: string | null;
  producer: string | null;
  created: string | null;
  modified: string | null;
  version: string;
  pageCount: number;
  fileSize: number;
  path: string | null;
  encrypted: boolean;
  pageSize: [number, number] | null;
  hasForm: boolean;
  canPrint: boolean;
  canCopy: boolean;
  canModify: boolean;
}

export interface OutlineEntry {
  title: string;
  page: number | null;
  children: OutlineEntry[];
}

export interface PageLink {
  rect: Rect;
  uri: string | null;
  page: number | null;
}

export interface TextSegment {
  text: string;
  x: number;
  y: number;
  w: number;
  h: number;
  start: number;
  eol: boolean;
  /** Clockwise turn of the segment's text when its baseline does not run rightwards (a turned page). */
  rotation?: 90 | 180 | 270;
}

export interface PageText {
  page: number;
  segments: TextSegment[];
}

export type RenderFormat = "rgba" | "png";
export type RenderPriority = "visible" | "prefetch";

export interface SearchOptions {
  matchCase?: boolean;
  wholeWord?: boolean;
}

export interface SearchHit {
  page: number;
  index: number;
  rects: Rect[];
  before: string;
  matched: string;
  after: string;
}

export type SearchEvent =
  | { type: "hits"; page: number; hits: SearchHit[] }
  | { type: "progress"; done: number; total: number }
  | { type: "done"; totalHits: number; truncated: boolean }
  | { type: "failed"; code: string };

// --- Page organisation -------------------------------------------------------

export interface Margins {
  top: number;
  right: number;
  bottom: number;
  left: number;
}

export type SplitMode = { mode: "every"; pages: number } | { mode: "ranges"; ranges: string } | { mode: "bookmarks" };

// --- Content editing and stamps ------------------------------------------------

export type FontChoice = "sans" | "serif" | "mono";

export interface ContentObject {
  index: number;
  kind: "text" | "image";
  rect: Rect;
  text: string | null;
  fontSize: number | null;
  fontName: string | null;
  color: string | null;
}

export interface NewText {
  text: string;
  x: number;
  y: number;
  size: number;
  color: string;
  font: FontChoice;
}

export interface TextChange {
  text: string;
  color?: string;
  size?: number;
}

export type StampKind = "header" | "pageNumber" | "bates" | "watermark" | "background";
export type StampSlot = "topLeft" | "topCenter" | "topRight" | "bottomLeft" | "bottomCenter" | "bottomRight";

export interface TextStamp {
  kind: "header" | "pageNumber" | "bates";
  items: { slot: StampSlot; text: string }[];
  font: FontChoice;
  size: number;
  color: string;
  margin: number;
  pages: number[] | null;
  start: number;
  digits: number;
}

export interface Watermark {
  text: string | null;
  image: string | null;
  font: FontChoice;
  size: number;
  color: string;
  opacity: number;
  rotation: number;
  scale: number;
  behind: boolean;
  pages: number[] | null;
}

// --- Forms ---------------------------------------------------------------------

export type FieldKind = string;

export interface FormWidget {
  id: string;
  page: number;
  rect: Rect;
  onState: string | null;
  checked: boolean;
  fontSize: number;
  align: 0 | 1 | 2;
}

export interface FormField {
  id: string;
  name: string;
  kind: FieldKind;
  value: string;
  values: string[];
  options: { value: string; label: string }[];
  readOnly: boolean;
  required: boolean;
  multiline: boolean;
  password: boolean;
  multiSelect: boolean;
  editable: boolean;
  comb: boolean;
  maxLen: number | null;
  tooltip: string | null;
  widgets: FormWidget[];
}

export interface FieldInput {
  value?: string;
  values?: string[];
  checked?: boolean;
}

// --- Annotations and signatures ------------------------------------------------

export type Box4 = [number, number, number, number] | Rect;

export interface AnnotationSpec {
  kind?: string;
  rect?: Box4;
  quads?: number[][];
  ranges?: [number, number][];
  ink?: [number, number][][];
  line?: [number, number, number, number];
  color?: string;
  fill?: string;
  opacity?: number;
  width?: number;
  contents?: string;
  fontSize?: number;
  stamp?: string;
  image?: { base64: string } | { path: string };
}

export interface AnnotationInfo {
  id: string;
  page: number;
  kind: string;
  subtype: string;
  rect: Rect;
  color: string | null;
  fill: string | null;
  opacity: number;
  width: number;
  quads: number[][];
  ink: [number, number][][];
  line: [number, number, number, number] | null;
  contents: string | null;
  author: string | null;
  modified: string | null;
  fontSize: number | null;
  stamp: string | null;
  image: boolean;
  editable: boolean;
  hidden: boolean;
}

export type SignatureKind = "signature" | "initials";

export interface SignatureInfo {
  id: string;
  kind: SignatureKind;
  width: number;
  height: number;
  createdAt: number;
  dataUrl: string;
}

// --- Redaction and sanitising --------------------------------------------------

export interface FindQuery {
  text?: string;
  pattern?: string;
  presets?: ("email" | "phone" | "card" | "url")[];
  matchCase?: boolean;
  wholeWord?: boolean;
  /** 0-based page indices to search; all pages when absent or empty. */
  pages?: number[];
}

export interface Mark {
  page: number;
  rects: Rect[];
  text?: string;
  source?: string;
}

export interface ApplyOptions {
  fill?: string;
  overlayText?: string | null;
  rasterize?: number[];
  touchedPaths?: boolean;
  rasterDpi?: number;
}

export interface HiddenInfo {
  metadata: boolean;
  attachments: number;
  scripts: number;
  annotationAuthors: number;
  hiddenLayers: number;
}

export interface SanitizeOptions {
  metadata: boolean;
  attachments: boolean;
  scripts: boolean;
  annotationAuthors: boolean;
  hiddenLayers: boolean;
}

/** Where the redacted text still occurs outside page content after a redaction. */
export type RemainingPlace = "bookmarks" | "info" | "metadata" | "links" | "fields" | "annotations";

export interface RedactResult {
  state: DocumentState;
  stats: Record<string, number>;
  annotations: number;
  rasterized: number[];
  forced: number[];
  remaining?: RemainingPlace[];
}

// --- Optimisation and security -------------------------------------------------

export interface OptimizeOptions {
  level?: "small" | "balanced" | "high" | "custom";
  dpi?: number;
  quality?: number;
  images?: boolean;
  fonts?: boolean;
  dedupe?: boolean;
  objectStreams?: boolean;
  path?: string | null;
}

export interface OptimizeResult {
  before: number;
  after: number;
  images: number;
  fonts: number;
  merged: number;
  removed: number;
  path: string | null;
  state: DocumentState | null;
}

export interface SecurityOptions {
  openPassword?: string | null;
  permissionsPassword?: string | null;
  allowPrint: boolean;
  allowCopy: boolean;
  allowEdit: boolean;
  currentPassword?: string | null;
}

export interface SecurityInfo {
  encrypted: boolean;
  method: "40bit" | "128bit" | "aes256" | null;
  hasOpenPassword: boolean;
  canPrint: boolean;
  canCopy: boolean;
  canEdit: boolean;
  fullAccess: boolean;
}

// --- Text recognition ----------------------------------------------------------

export interface OcrInfo {
  engine: "vision" | "tesseract" | null;
  languages: { tag: string; locale: string }[];
  defaultLanguage: string | null;
}

export interface OcrOptions {
  language: string;
  pages: number[] | null;
  skipText?: boolean;
}

/** The "done" payload of export, images-to-PDF and text-recognition jobs. */
export interface FileJobDone {
  outputs: string[];
  state: DocumentState | null;
  skipped: number;
  /** Text recognition only: pages left without text because their text direction could not be told. */
  unoriented?: number;
}

// --- Conversion and export -----------------------------------------------------

export type ExportKind = "png" | "jpg" | "webp" | "txt" | "docx" | "md" | "html";

export interface ExportOptions {
  kind: ExportKind;
  dpi?: number | null;
  quality?: number | null;
  pages?: number[] | null;
}

// --- Comparison ----------------------------------------------------------------

export type ChangeKind = "added" | "deleted" | "changed" | "pageAdded" | "pageDeleted" | "visual";

export interface Change {
  id: number;
  kind: ChangeKind;
  pageA: number | null;
  pageB: number | null;
  rectsA: Rect[];
  rectsB: Rect[];
  textA: string;
  textB: string;
}

export interface CompareResult {
  pagesA: number;
  pagesB: number;
  pairs: [number | null, number | null][];
  changes: Change[];
}

export interface ReportLabels {
  title: string;
  original: string;
  revised: string;
  summary: string;
  page: string;
  kinds?: Partial<Record<ChangeKind, string>>;
  nameA: string;
  nameB: string;
}

// --- Updater ---------------------------------------------------------------------

export interface UpdateInfo {
  current: string;
  latest: string;
  available: boolean;
  automatic: boolean;
  ready: boolean;
}
