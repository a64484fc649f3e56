// Exports a tab's comparison as a report file in the interface language and
// opens the written report as a tab.
import { pdfCompareReportStart } from "../client/commands";
import { saveDialog } from "../client/shellOps";
import type { ReportLabels } from "../client/types";
import { useDocumentStore, withPdfExtension } from "../documents/documentStore";
import type { Translator } from "../i18n";
import { proposedOptimizedPath } from "../optimize/optimizePlan";
import { runToolJob, toolJobKey } from "../tools";
import { CHANGE_KINDS, useCompareStore } from "./compareStore";

/** The report's texts, all in the interface language; the back end fills in "{n}". */
export function reportLabels(t: Translator["t"], count: number, nameA: string, nameB: string): ReportLabels {
  return {
    title: t("compare.reportTitle"),
    original: t("compare.original"),
    revised: t("compare.revised"),
    summary: t("compare.summary", { count }),
    page: t("compare.pageTemplate"),
    kinds: Object.fromEntries(CHANGE_KINDS.map((kind) => [kind, t(`compare.kind.${kind}`)])),
    nameA,
    nameB,
  };
}

/** Asks where to write the report of the tab's comparison, writes it and opens it. */
export async function exportReport(tabKey: string, t: Translator["t"]): Promise<void> {
  const comparison = useCompareStore.getState().byTab[tabKey];
  const tabs = useDocumentStore.getState().tabs;
  const tabA = tabs.find((tab) => tab.key === tabKey);
  const tabB = tabs.find((tab) => tab.key === comparison?.b);
  if (!comparison || !tabA || !tabB) return;
  // Same name beside the original as the reduced copy: "<name>-<suffix>.pdf".
  const chosen = await saveDialog({
    defaultPath: proposedOptimizedPath(tabA.doc, t("compare.reportSuffix")),
    filters: [{ name: "PDF", extensions: ["pdf"] }],
  });
  if (chosen === null) return;
  const path = withPdfExtension(chosen);
  const { docA, docB, result } = comparison;
  const labels = reportLabels(t, result.changes.length, tabA.doc.name, tabB.doc.name);
  await runToolJob<string>(
    toolJobKey(tabKey, "compare-report"),
    (onEvent) => pdfCompareReportStart(docA, docB, result, labels, path, onEvent),
    (written) => void useDocumentStore.getState().openPaths([written]),
    "compare.reportFailed",
  );
}
