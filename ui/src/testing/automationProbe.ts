// Under WebDriver (navigator.webdriver) the page keeps what end-to-end tests
// read: the bridge module, policy violations, files taken from the opened
// files queue, and a flag once the first screen is painted. Nothing of it
// exists in a normal run.
import * as bridge from "../../bridge/quorvane-bridge.js";
import { useAnnotateStore } from "../annotate/annotateStore";
import { useDocumentStore } from "../documents/documentStore";
import type { IntakeObserver } from "../documents/openedFilesIntake";
import { useRedactionStore } from "../redact/redactionStore";
import { useSearchStore } from "../search/searchStore";
import { bitmapCacheSize } from "../sidebar/bitmapCache";
import { pageCacheSizes } from "../viewer/pageCaches";
import { signatureDialogProbe, type SignatureDialogProbe } from "./signatureDialogProbe";
import { reportFirstScreenPainted } from "./startupTrace";

interface ProbeWindow {
  quorvane?: typeof bridge;
  cspViolations?: { directive: string; blocked: string }[];
  openedFiles?: unknown[];
  bridgeReady?: boolean;
  /** Wall-clock milliseconds since 1970 of the first frame showing the home screen (or a document). */
  firstScreenPaintedAt?: number;
  /** Opens files as the open dialog does (benchmarks time it). */
  openPaths?: (paths: string[]) => Promise<void>;
  /** The document store, for tests that change a document behind the interface. */
  documentStore?: typeof useDocumentStore;
  /** The annotation tool's state, for tests that read the tool, selection and placing. */
  annotateStore?: typeof useAnnotateStore;
  /** The searches of the tabs, for tests that wait for a search to end. */
  searchStore?: typeof useSearchStore;
  /** The redaction marks of the tabs. */
  redactionStore?: typeof useRedactionStore;
  /** How many entries the interface's shared page caches hold. */
  uiCaches?: () => { texts: number; links: number; bitmaps: number };
  /** Whether the page was already dark before the interface script ran. */
  darkBeforeInterface?: boolean;
  /** The signature dialog shown on its own. */
  signatureDialog?: SignatureDialogProbe;
}

const probe = window as unknown as ProbeWindow;

export const automationActive = typeof navigator !== "undefined" && navigator.webdriver === true;

export function installAutomationProbe(): IntakeObserver | undefined {
  if (!automationActive) return undefined;
  probe.darkBeforeInterface = document.documentElement.classList.contains("dark");
  probe.quorvane = bridge;
  probe.openPaths = (paths) => useDocumentStore.getState().openPaths(paths);
  probe.documentStore = useDocumentStore;
  probe.searchStore = useSearchStore;
  probe.redactionStore = useRedactionStore;
  probe.annotateStore = useAnnotateStore;
  probe.uiCaches = () => ({ ...pageCacheSizes(), bitmaps: bitmapCacheSize() });
  probe.signatureDialog = signatureDialogProbe();
  probe.cspViolations = [];
  probe.openedFiles = [];
  document.addEventListener("securitypolicyviolation", (event) => {
    probe.cspViolations!.push({ directive: event.violatedDirective, blocked: event.blockedURI });
  });
  return (reason, outcome) => probe.openedFiles!.push({ reason, ...outcome });
}

/** Called in the first animation frame that shows the first screen. */
export function markFirstScreenPainted(): void {
  const paintedAt = performance.timeOrigin + performance.now();
  if (automationActive) probe.firstScreenPaintedAt = paintedAt;
  reportFirstScreenPainted(paintedAt);
}

export function markReady(): void {
  if (automationActive) probe.bridgeReady = true;
}
