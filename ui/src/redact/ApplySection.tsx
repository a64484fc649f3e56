// The redaction panel's cover settings and apply: the analysis comes first,
// and the pages it lists are offered for replacement by an image before the
// apply job starts.
import { useEffect, useId, useRef, useState } from "react";
import { Button } from "../controls/Button";
import { FieldRow } from "../controls/FieldRow";
import { JobProgress } from "../controls/JobProgress";
import { Switch } from "../controls/Switch";
import { useI18n } from "../i18n";
import { cancelToolJob, toolJobKey, useToolJob } from "../tools";
import { analyseMarks, startApply } from "./redactActions";
import {
  analysisLabel,
  COVER_COLORS,
  defaultCover,
  initialRasterPages,
  type CoverSettings,
  type PageAnalysis,
} from "./redactPlan";
import { useTabMarks } from "./redactionStore";
import { RemainingNotice } from "./RemainingNotice";

/** The pages the analysis listed, each with a switch; those with unreadable content start switched on. */
function RasterChoice({
  analysis,
  onCancel,
  onApply,
}: {
  analysis: PageAnalysis[];
  onCancel(): void;
  onApply(pages: number[]): void;
}) {
  const { t } = useI18n();
  const titleId = useId();
  const [chosen, setChosen] = useState<number[]>(() => initialRasterPages(analysis));
  const box = useRef<HTMLDivElement>(null);
  useEffect(() => {
    box.current?.querySelector<HTMLElement>("[role=switch]")?.focus();
  }, []);
  return (
    <div className="redact-choice" role="group" aria-labelledby={titleId} ref={box} data-raster-choice>
      <span className="redact-choice-title" id={titleId}>
        {t("redact.rasterTitle")}
      </span>
      {analysis.map((entry) => {
        const label = analysisLabel(entry, { t });
        const on = chosen.includes(entry.page);
        return (
          <FieldRow key={entry.page} label={label}>
            <Switch
              label={label}
              checked={on}
              onChange={(next) => setChosen((pages) => (next ? [...pages, entry.page] : pages.filter((p) => p !== entry.page)))}
            />
          </FieldRow>
        );
      })}
      <div className="tool-form-actions">
        <Button onClick={onCancel}>{t("common.cancel")}</Button>
        <Button variant="danger" onClick={() => onApply(chosen)}>
          {t("redact.apply")}
        </Button>
      </div>
    </div>
  );
}

export function ApplySection({ tabKey }: { tabKey: string }) {
  const { t } = useI18n();
  const marks = useTabMarks(tabKey);
  const [cover, setCover] = useState<CoverSettings>(defaultCover);
  const [analysing, setAnalysing] = useState(false);
  const [analysis, setAnalysis] = useState<PageAnalysis[] | null>(null);
  const key = toolJobKey(tabKey, "redact-apply");
  const job = useToolJob(key);
  const change = (part: Partial<CoverSettings>) => setCover((previous) => ({ ...previous, ...part }));
  const apply = (pages: number[]) => {
    setAnalysis(null);
    void startApply(tabKey, cover, pages);
  };
  const analyse = async () => {
    if (analysing || job || marks.length === 0) return;
    setAnalysing(true);
    const answer = await analyseMarks(tabKey);
    setAnalysing(false);
    if (answer === null) return;
    if (answer.length === 0) apply([]);
    else setAnalysis(answer);
  };
  return (
    <section className="tool-form-section" data-redact-apply>
      <FieldRow label={t("redact.fill")}>
        <span className="color-field" role="group" aria-label={t("redact.fill")}>
          {COVER_COLORS.map((color) => (
            <button
              key={color}
              type="button"
              className="color-swatch"
              aria-label={color}
              aria-pressed={cover.fill === color}
              style={{ background: color }}
              onClick={() => change({ fill: color })}
            />
          ))}
        </span>
      </FieldRow>
      <input
        className="text-field"
        aria-label={t("redact.overlay")}
        placeholder={t("redact.overlay")}
        value={cover.overlayText}
        onChange={(event) => change({ overlayText: event.target.value })}
      />
      <FieldRow label={t("redact.touchedPaths")}>
        <Switch label={t("redact.touchedPaths")} checked={cover.touchedPaths} onChange={(touchedPaths) => change({ touchedPaths })} />
      </FieldRow>
      <RemainingNotice tabKey={tabKey} leadsToHiddenInformation />
      {analysis ? (
        <RasterChoice analysis={analysis} onCancel={() => setAnalysis(null)} onApply={apply} />
      ) : (
        <>
          {job && <JobProgress job={job} onCancel={() => cancelToolJob(key)} />}
          <div className="tool-form-actions">
            <Button variant="danger" busy={analysing || job !== null} disabled={marks.length === 0} onClick={() => void analyse()}>
              {t("redact.apply")}
            </Button>
          </div>
        </>
      )}
    </section>
  );
}
