import { Shrink } from "lucide-react";
import { useState } from "react";
import { pdfOptimizeStart } from "../client/commands";
import { saveDialog } from "../client/shellOps";
import type { OptimizeResult } from "../client/types";
import { Button } from "../controls/Button";
import { FieldRow } from "../controls/FieldRow";
import { JobProgress } from "../controls/JobProgress";
import { SelectMenu } from "../controls/SelectMenu";
import { Switch } from "../controls/Switch";
import { useDocumentStore, withPdfExtension } from "../documents/documentStore";
import { useI18n } from "../i18n";
import { ToolPanelRegistry } from "../registries";
import { cancelToolJob, runToolJob, toolJobKey, useToolJob } from "../tools";
import { formatBytes } from "../util/formatBytes";
import {
  defaultOptimizeSettings,
  OPTIMIZE_DPI_CHOICES,
  OPTIMIZE_LEVELS,
  OPTIMIZE_QUALITY_CHOICES,
  optimizeOptions,
  proposedOptimizedPath,
  savingPercent,
  type OptimizeSettings,
} from "./optimizePlan";

const SWITCHES = ["images", "fonts", "dedupe", "objectStreams"] as const;

/**
 * Reduces the tab's document into a new file or in place. Asks for the new
 * file's name first; a name without ".pdf" gets it before the dialog's
 * replace question, so the file confirmed is the file written.
 */
export async function startOptimize(
  tabKey: string,
  settings: OptimizeSettings,
  suffix: string,
  onDone: (result: OptimizeResult) => void,
): Promise<void> {
  const tab = useDocumentStore.getState().tabs.find((x) => x.key === tabKey);
  if (!tab) return;
  let path: string | null = null;
  if (settings.target === "file") {
    const chosen = await saveDialog({
      defaultPath: proposedOptimizedPath(tab.doc, suffix),
      filters: [{ name: "PDF", extensions: ["pdf"] }],
    });
    if (chosen === null) return;
    path = withPdfExtension(chosen);
  }
  const doc = tab.doc.id;
  const options = optimizeOptions(settings, path);
  await runToolJob<OptimizeResult>(
    toolJobKey(tabKey, "optimize"),
    (onEvent) => pdfOptimizeStart(doc, options, onEvent),
    (result) => {
      if (result.state) useDocumentStore.getState().applyState(result.state);
      onDone(result);
    },
    "optimize.failed",
  );
}

export function ResultBlock({ result }: { result: OptimizeResult }) {
  const { t, intl } = useI18n();
  const saving = savingPercent(result.before, result.after);
  return (
    <section className="tool-form-section" data-optimize-result>
      <dl className="tool-status">
        <dt>{t("optimize.before")}</dt>
        <dd>
          <data value={result.before} data-size="before">{formatBytes(result.before, intl)}</data>
        </dd>
        <dt>{t("optimize.after")}</dt>
        <dd>
          <data value={result.after} data-size="after">{formatBytes(result.after, intl)}</data>{" "}
          <span className={saving > 0 ? "saving-positive" : undefined} data-saving>
            {saving > 0 ? `\u2212${saving}%` : "0%"}
          </span>
        </dd>
        <dt>{t("optimize.imagesDone")}</dt>
        <dd>{result.images}</dd>
        <dt>{t("optimize.fontsDone")}</dt>
        <dd>{result.fonts}</dd>
      </dl>
      {result.path !== null && (
        <div className="tool-form-actions">
          <Button onClick={() => void useDocumentStore.getState().openPaths([result.path!])}>{t("optimize.open")}</Button>
        </div>
      )}
    </section>
  );
}

/** Settings and the last result belong to one tab: another tab gets a fresh panel. */
export function OptimizePanel({ tabKey }: { tabKey: string }) {
  return <OptimizeForm key={tabKey} tabKey={tabKey} />;
}

function OptimizeForm({ tabKey }: { tabKey: string }) {
  const { t } = useI18n();
  const [settings, setSettings] = useState<OptimizeSettings>(defaultOptimizeSettings);
  const [result, setResult] = useState<OptimizeResult | null>(null);
  const key = toolJobKey(tabKey, "optimize");
  const job = useToolJob(key);
  const change = (part: Partial<OptimizeSettings>) => setSettings((previous) => ({ ...previous, ...part }));
  const run = () => {
    if (job) return;
    setResult(null);
    void startOptimize(tabKey, settings, t("optimize.suffix"), setResult);
  };
  return (
    <div className="tool-form" data-optimize-panel>
      <section className="tool-form-section">
        <FieldRow label={t("optimize.level")}>
          <SelectMenu
            label={t("optimize.level")}
            value={settings.level}
            choices={OPTIMIZE_LEVELS.map((level) => ({ value: level, label: t(`optimize.levels.${level}`) }))}
            onChange={(level) => change({ level })}
          />
        </FieldRow>
        {settings.level === "custom" && (
          <>
            <FieldRow label={t("optimize.resolution")}>
              <SelectMenu
                label={t("optimize.resolution")}
                value={settings.dpi}
                choices={OPTIMIZE_DPI_CHOICES.map((dpi) => ({ value: dpi, label: `${dpi} dpi` }))}
                onChange={(dpi) => change({ dpi })}
              />
            </FieldRow>
            <FieldRow label={t("optimize.quality")}>
              <SelectMenu
                label={t("optimize.quality")}
                value={settings.quality}
                choices={OPTIMIZE_QUALITY_CHOICES.map((quality) => ({ value: quality, label: String(quality) }))}
                onChange={(quality) => change({ quality })}
              />
            </FieldRow>
          </>
        )}
        {SWITCHES.map((name) => (
          <FieldRow key={name} label={t(`optimize.${name}`)}>
            <Switch label={t(`optimize.${name}`)} checked={settings[name]} onChange={(on) => change({ [name]: on })} />
          </FieldRow>
        ))}
      </section>
      <section className="tool-form-section">
        <span className="tool-form-label" id={`${key}-target`}>
          {t("optimize.target")}
        </span>
        <div role="radiogroup" aria-labelledby={`${key}-target`} className="radio-group">
          {(["file", "document"] as const).map((target) => (
            <button
              key={target}
              type="button"
              role="radio"
              aria-checked={settings.target === target}
              className="radio"
              data-target={target}
              onClick={() => change({ target })}
            >
              <span className="radio-mark" />
              {t(target === "file" ? "optimize.newFile" : "optimize.thisDocument")}
            </button>
          ))}
        </div>
      </section>
      <div className="tool-form-actions">
        <Button variant="primary" busy={job !== null} onClick={run}>
          {t("optimize.run")}
        </Button>
      </div>
      {job && <JobProgress job={job} onCancel={() => cancelToolJob(key)} />}
      <div aria-live="polite">{result && <ResultBlock result={result} />}</div>
    </div>
  );
}

ToolPanelRegistry.register({ id: "optimize", order: 73, labelKey: "optimize.title", icon: Shrink, Panel: OptimizePanel });
