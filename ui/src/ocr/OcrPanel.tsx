import { ScanText } from "lucide-react";
import { useEffect, useState } from "react";
import { pdfOcrStart } from "../client/commands";
import type { FileJobDone, OcrInfo } from "../client/types";
import { Button } from "../controls/Button";
import { EmptyState } from "../controls/EmptyState";
import { FieldRow } from "../controls/FieldRow";
import { JobProgress } from "../controls/JobProgress";
import { SelectMenu } from "../controls/SelectMenu";
import { Spinner } from "../controls/Spinner";
import { Switch } from "../controls/Switch";
import { cancelPanelJob, ocrJobKey, runPanelJob, usePanelJob } from "../convert/panelJobs";
import { showToast, useDocumentStore } from "../documents/documentStore";
import { useI18n } from "../i18n";
import { ToolPanelRegistry } from "../registries";
import { PageScopePicker } from "../tools/PageScopePicker";
import { resolvePageScope, type PageScope } from "../tools/pageScope";
import {
  chosenLanguage,
  languageName,
  ocrAvailable,
  ocrInfo,
  recognitionToast,
  storeLanguage,
  storedLanguage,
} from "./ocrLanguage";

/** The panel's fields start afresh for each tab and whenever the panel is shown again. */
export function OcrPanel({ tabKey }: { tabKey: string }) {
  return <OcrForm key={tabKey} tabKey={tabKey} />;
}

function OcrForm({ tabKey }: { tabKey: string }) {
  const { t, intl } = useI18n();
  const tab = useDocumentStore((s) => s.tabs.find((x) => x.key === tabKey) ?? null);
  const [info, setInfo] = useState<OcrInfo | null>(null);
  const [language, setLanguage] = useState<string | null>(null);
  const [scope, setScope] = useState<PageScope>("all");
  const [custom, setCustom] = useState("");
  const [skipText, setSkipText] = useState(true);
  const key = ocrJobKey(tabKey);
  const job = usePanelJob(key);

  useEffect(() => {
    let live = true;
    void ocrInfo().then((answer) => {
      if (!live) return;
      setInfo(answer);
      setLanguage(chosenLanguage(answer, storedLanguage()));
    });
    return () => {
      live = false;
    };
  }, []);

  if (!tab) return null;
  if (info === null) {
    return (
      <div className="tool-form tool-loading" data-panel="ocr">
        <Spinner />
      </div>
    );
  }
  if (!ocrAvailable(info) || language === null) {
    return (
      <div className="tool-form" data-panel="ocr" data-ocr-unavailable>
        <EmptyState scene="search" size="xs" align="center" title={t("ocr.unavailable")} />
      </div>
    );
  }

  const pageCount = tab.doc.pageCount;
  const pages = resolvePageScope(scope, tab.view.page, custom, pageCount);

  async function run() {
    if (!tab || pages === "invalid" || language === null) return;
    const requested = pages === null ? pageCount : pages.length;
    await runPanelJob<FileJobDone>({
      key,
      failKey: "ocr.failed",
      start: (onEvent) => pdfOcrStart(tab.doc.id, { language, pages, skipText }, onEvent),
      onDone: (done) => {
        if (done.state) useDocumentStore.getState().applyState(done.state);
        const toast = recognitionToast(requested, done);
        showToast(toast.key, toast.params);
      },
    });
  }

  return (
    <div className="tool-form" data-panel="ocr">
      <FieldRow label={t("ocr.language")}>
        <SelectMenu<string>
          label={t("ocr.language")}
          value={language}
          onChange={(tag) => {
            setLanguage(tag);
            storeLanguage(tag);
          }}
          choices={info.languages.map(({ tag, locale }) => ({ value: tag, label: languageName(locale, tag, intl) }))}
        />
      </FieldRow>
      <PageScopePicker
        scope={scope}
        custom={custom}
        invalid={pages === "invalid"}
        pageCount={pageCount}
        onScope={setScope}
        onCustom={setCustom}
      />
      <FieldRow label={t("ocr.skipText")}>
        <Switch label={t("ocr.skipText")} checked={skipText} onChange={setSkipText} />
      </FieldRow>
      <div className="tool-actions">
        <Button variant="primary" busy={job !== null} disabled={pages === "invalid"} onClick={() => void run()}>
          {t("ocr.run")}
        </Button>
      </div>
      {job && <JobProgress job={job} onCancel={() => cancelPanelJob(key)} />}
    </div>
  );
}

ToolPanelRegistry.register({ id: "ocr", order: 61, labelKey: "ocr.title", icon: ScanText, Panel: OcrPanel });
