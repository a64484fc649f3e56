import { FileOutput } from "lucide-react";
import { useState } from "react";
import { pdfExportStart } from "../client/commands";
import { saveDialog } from "../client/shellOps";
import type { ExportKind, FileJobDone } from "../client/types";
import { Button } from "../controls/Button";
import { FieldRow } from "../controls/FieldRow";
import { JobProgress } from "../controls/JobProgress";
import { SelectMenu } from "../controls/SelectMenu";
import { showToast, useDocumentStore } from "../documents/documentStore";
import { useI18n } from "../i18n";
import { ToolPanelRegistry } from "../registries";
import { PageScopePicker } from "../tools/PageScopePicker";
import { resolvePageScope, type PageScope } from "../tools/pageScope";
import {
  EXPORT_FORMATS,
  RESOLUTIONS,
  exportBaseName,
  exportExtensions,
  exportedCount,
  formatLabel,
  isImageKind,
} from "./exportNames";
import { imagesToPdf } from "./imagesToPdf";
import { cancelPanelJob, exportJobKey, IMAGES_JOB_KEY, runPanelJob, usePanelJob } from "./panelJobs";

/** The panel's fields start afresh for each tab and whenever the panel is shown again. */
export function ConvertPanel({ tabKey }: { tabKey: string }) {
  return <ConvertForm key={tabKey} tabKey={tabKey} />;
}

function ConvertForm({ tabKey }: { tabKey: string }) {
  const { t } = useI18n();
  const tab = useDocumentStore((s) => s.tabs.find((x) => x.key === tabKey) ?? null);
  const [format, setFormat] = useState<ExportKind>("docx");
  const [dpi, setDpi] = useState(150);
  const [scope, setScope] = useState<PageScope>("all");
  const [custom, setCustom] = useState("");
  const key = exportJobKey(tabKey);
  const job = usePanelJob(key);
  const imagesJob = usePanelJob(IMAGES_JOB_KEY);
  if (!tab) return null;
  const pageCount = tab.doc.pageCount;
  const pages = resolvePageScope(scope, tab.view.page, custom, pageCount);

  async function runExport() {
    if (!tab || pages === "invalid") return;
    const label = formatLabel(format, t);
    const path = await saveDialog({
      defaultPath: `${exportBaseName(tab.doc)}.${format}`,
      filters: [{ name: label, extensions: exportExtensions(format) }],
    });
    if (path === null) return;
    const kind = format;
    await runPanelJob<FileJobDone>({
      key,
      failKey: "convert.failed",
      start: (onEvent) =>
        pdfExportStart(tab.doc.id, isImageKind(kind) ? { kind, dpi, pages } : { kind, pages }, path, onEvent),
      onDone: ({ outputs }) => {
        const count = exportedCount(kind, outputs);
        showToast(count === 1 ? "convert.done_one" : "convert.done_other", { count });
      },
    });
  }

  return (
    <div className="tool-form" data-panel="convert">
      <FieldRow label={t("convert.format")}>
        <SelectMenu<ExportKind>
          label={t("convert.format")}
          value={format}
          onChange={setFormat}
          choices={EXPORT_FORMATS.map((kind) => ({ value: kind, label: formatLabel(kind, t) }))}
        />
      </FieldRow>
      {isImageKind(format) && (
        <FieldRow label={t("convert.resolution")}>
          <SelectMenu<number>
            label={t("convert.resolution")}
            value={dpi}
            onChange={setDpi}
            choices={RESOLUTIONS.map((value) => ({ value, label: `${value} dpi` }))}
          />
        </FieldRow>
      )}
      <PageScopePicker
        scope={scope}
        custom={custom}
        invalid={pages === "invalid"}
        pageCount={pageCount}
        onScope={setScope}
        onCustom={setCustom}
      />
      <div className="tool-actions">
        <Button variant="primary" busy={job !== null} disabled={pages === "invalid"} onClick={() => void runExport()}>
          {t("convert.export")}
        </Button>
      </div>
      {job && <JobProgress job={job} onCancel={() => cancelPanelJob(key)} />}
      <hr className="tool-separator" />
      <div className="tool-actions">
        <Button busy={imagesJob !== null} onClick={() => void imagesToPdf()}>
          {t("convert.imagesToPdf")}
        </Button>
      </div>
      {imagesJob && <JobProgress job={imagesJob} onCancel={() => cancelPanelJob(IMAGES_JOB_KEY)} />}
    </div>
  );
}

ToolPanelRegistry.register({ id: "convert", order: 60, labelKey: "convert.title", icon: FileOutput, Panel: ConvertPanel });
