// The redaction panel's search: a text, the pattern chips and an expression;
// Enter in either field starts it. An expression the back end refuses is
// shown at its field and starts nothing.
import { useId, useState, type KeyboardEvent as ReactKeyboardEvent } from "react";
import { Button } from "../controls/Button";
import { JobProgress } from "../controls/JobProgress";
import { useI18n } from "../i18n";
import { cancelToolJob, toolJobKey, useToolJob } from "../tools";
import { startFind } from "./redactActions";
import { canFind, FIND_PRESETS, type FindPreset } from "./redactPlan";

export function FindSection({ tabKey }: { tabKey: string }) {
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
