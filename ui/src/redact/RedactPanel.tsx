import { EyeOff, SquareDashedMousePointer, TextSelect, X } from "lucide-react";
import { memo, useEffect, useId, useRef, useState, type KeyboardEvent as ReactKeyboardEvent } from "react";
import { Button } from "../controls/Button";
import { FieldRow } from "../controls/FieldRow";
import { IconButton } from "../controls/IconButton";
import { JobProgress } from "../controls/JobProgress";
import { Switch } from "../controls/Switch";
import { useDocumentStore } from "../documents/documentStore";
import { useI18n } from "../i18n";
import { addSaveGuard, ToolPanelRegistry } from "../registries";
import { isTextEntry } from "../shortcuts/textEntry";
import { cancelToolJob, toolJobKey, useToolJob } from "../tools";
import { analyseMarks, startApply, startFind } from "./redactActions";
import {
  analysisLabel,
  canFind,
  COVER_COLORS,
  defaultCover,
  FIND_PRESETS,
  initialRasterPages,
  markRow,
  type CoverSettings,
  type FindPreset,
  type PageAnalysis,
} from "./redactPlan";
import {
  clearMarks,
  forgetTabs,
  removeMarks,
  selectMark,
  toggleMode,
  useRedactionStore,
  useTabMarks,
  type RedactionMark,
} from "./redactionStore";
import { unappliedMarksGuard } from "./unappliedGuard";
import "./RedactionLayer";

/** Search texts, cover settings and the analysis belong to one tab: another tab gets a fresh panel. */
export function RedactPanel({ tabKey }: { tabKey: string }) {
  return <RedactForm key={tabKey} tabKey={tabKey} />;
}

/** Delete or Backspace outside a text field removes the tab's selected mark. */
function useDeleteSelectedMark(tabKey: string) {
  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      if ((event.key !== "Delete" && event.key !== "Backspace") || isTextEntry(event.target)) return;
      const selected = useRedactionStore.getState().selected;
      const marks = useRedactionStore.getState().byTab[tabKey] ?? [];
      if (selected === null || !marks.some((mark) => mark.id === selected)) return;
      event.preventDefault();
      removeMarks(tabKey, [selected]);
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, [tabKey]);
}

function ModeSwitch() {
  const { t } = useI18n();
  const mode = useRedactionStore((s) => s.mode);
  const modes = [
    { mode: "area", label: t("redact.area"), Icon: SquareDashedMousePointer },
    { mode: "text", label: t("redact.textSelect"), Icon: TextSelect },
  ] as const;
  return (
    <div className="redact-modes" role="group" aria-label={t("redact.title")}>
      {modes.map(({ mode: value, label, Icon }) => (
        <button
          key={value}
          type="button"
          className="redact-toggle"
          aria-pressed={mode === value}
          data-mode={value}
          onClick={() => toggleMode(value)}
        >
          <Icon size={16} aria-hidden="true" />
          {label}
        </button>
      ))}
    </div>
  );
}

function FindSection({ tabKey }: { tabKey: string }) {
  const { t } = useI18n();
  const errorId = useId();
  const [text, setText] = useState("");
  const [pattern, setPattern] = useState("");
  const [presets, setPresets] = useState<FindPreset[]>([]);
  const [refused, setRefused] = useState(false);
  const key = toolJobKey(tabKey, "redact-find");
  const job = useToolJob(key);
  const enabled = canFind(text, pattern, presets);
  const find = () => {
    if (!enabled || job) return;
    setRefused(false);
    void startFind(tabKey, { text, pattern, presets }, () => setRefused(true));
  };
  const onEnter = (event: ReactKeyboardEvent) => {
    if (event.key === "Enter") {
      event.preventDefault();
      find();
    }
  };
  const togglePreset = (preset: FindPreset) =>
    setPresets((chosen) => (chosen.includes(preset) ? chosen.filter((p) => p !== preset) : [...chosen, preset]));
  return (
    <section className="tool-form-section" data-redact-find>
      <input
        className="text-field"
        aria-label={t("redact.term")}
        placeholder={t("redact.term")}
        spellCheck={false}
        autoComplete="off"
        value={text}
        onChange={(event) => setText(event.target.value)}
        onKeyDown={onEnter}
      />
      <span className="tool-form-label">{t("redact.patterns")}</span>
      <div className="redact-chips" role="group" aria-label={t("redact.patterns")}>
        {FIND_PRESETS.map((preset) => (
          <button
            key={preset}
            type="button"
            className="redact-toggle redact-chip"
            aria-pressed={presets.includes(preset)}
            data-preset={preset}
            onClick={() => togglePreset(preset)}
          >
            {t(`redact.preset.${preset}`)}
          </button>
        ))}
      </div>
      <input
        className="text-field redact-regex"
        aria-label={t("redact.regex")}
        placeholder={t("redact.regex")}
        aria-invalid={refused}
        aria-describedby={refused ? errorId : undefined}
        spellCheck={false}
        autoComplete="off"
        value={pattern}
        onChange={(event) => {
          setPattern(event.target.value);
          setRefused(false);
        }}
        onKeyDown={onEnter}
      />
      {refused && (
        <p className="field-error" role="alert" id={errorId} data-pattern-error>
          {t("redact.invalidPattern")}
        </p>
      )}
      {job && <JobProgress job={job} onCancel={() => cancelToolJob(key)} />}
      <div className="tool-form-actions">
        <Button variant="primary" busy={job !== null} disabled={!enabled} onClick={find}>
          {t("redact.find")}
        </Button>
      </div>
    </section>
  );
}

/** One mark's row; drawn again only when the mark or its selection changes. */
const MarkRow = memo(function MarkRow({ tabKey, mark, selected }: { tabKey: string; mark: RedactionMark; selected: boolean }) {
  const { t } = useI18n();
  const row = markRow(mark, { t });
  const show = () => {
    selectMark(mark.id);
    useDocumentStore.getState().goToPage(tabKey, mark.page, mark.rects[0]?.y);
  };
  return (
    <li className="redact-mark" data-mark={mark.id} data-selected={selected || undefined}>
      <button type="button" className="redact-mark-show" aria-pressed={selected} onClick={show}>
        <span className="redact-mark-title">{row.title}</span>
        <span className="redact-mark-detail">{row.detail}</span>
      </button>
      <IconButton icon={X} label={t("redact.remove")} onClick={() => removeMarks(tabKey, [mark.id])} />
    </li>
  );
});

function MarkList({ tabKey }: { tabKey: string }) {
  const { t } = useI18n();
  const marks = useTabMarks(tabKey);
  const selected = useRedactionStore((s) => s.selected);
  return (
    <section className="tool-form-section" data-redact-marks>
      <div className="redact-marks-header">
        <span className="tool-form-label" data-mark-count={marks.length}>
          {t("redact.marks", { count: marks.length })}
        </span>
        <Button disabled={marks.length === 0} onClick={() => clearMarks(tabKey)}>
          {t("redact.clear")}
        </Button>
      </div>
      {marks.length > 0 && (
        <ul className="redact-mark-list">
          {marks.map((mark) => (
            <MarkRow key={mark.id} tabKey={tabKey} mark={mark} selected={mark.id === selected} />
          ))}
        </ul>
      )}
    </section>
  );
}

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

function ApplySection({ tabKey }: { tabKey: string }) {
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

function RedactForm({ tabKey }: { tabKey: string }) {
  useDeleteSelectedMark(tabKey);
  return (
    <div className="tool-form" data-redact-panel>
      <section className="tool-form-section">
        <ModeSwitch />
      </section>
      <FindSection tabKey={tabKey} />
      <MarkList tabKey={tabKey} />
      <ApplySection tabKey={tabKey} />
    </div>
  );
}

// A closed tab's marks go with it.
useDocumentStore.subscribe((state, previous) => {
  if (state.tabs === previous.tabs) return;
  const open = new Set(state.tabs.map((tab) => tab.key));
  forgetTabs(previous.tabs.filter((tab) => !open.has(tab.key)).map((tab) => tab.key));
});

ToolPanelRegistry.register({ id: "redact", order: 70, labelKey: "redact.title", icon: EyeOff, Panel: RedactPanel });
addSaveGuard(unappliedMarksGuard);
