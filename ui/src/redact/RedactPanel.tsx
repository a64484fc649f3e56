// The redaction panel: how the pointer marks (areas or selected text), the
// search, the list of the tab's marks and the cover settings with apply. It
// registers the page layer with it and the warning before a save while marks
// are unapplied.
import { EyeOff, SquareDashedMousePointer, TextSelect } from "lucide-react";
import { useDocumentStore } from "../documents/documentStore";
import { useI18n } from "../i18n";
import { addSaveGuard, ToolPanelRegistry } from "../registries";
import { ApplySection } from "./ApplySection";
import { FindSection } from "./FindSection";
import { MarkList, useDeleteSelectedMark } from "./MarkList";
import { forgetTabs, toggleMode, useRedactionStore } from "./redactionStore";
import { forgetRemaining } from "./remainingText";
import { unappliedMarksGuard } from "./unappliedGuard";
import "./RedactionLayer";

/** Search texts, cover settings and the analysis belong to one tab: another tab gets a fresh panel. */
export function RedactPanel({ tabKey }: { tabKey: string }) {
  return <RedactForm key={tabKey} tabKey={tabKey} />;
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

// A closed tab's marks, and where its redacted text remained, go with it.
useDocumentStore.subscribe((state, previous) => {
  if (state.tabs === previous.tabs) return;
  const open = new Set(state.tabs.map((tab) => tab.key));
  const closed = previous.tabs.filter((tab) => !open.has(tab.key)).map((tab) => tab.key);
  forgetTabs(closed);
  forgetRemaining(closed);
});

ToolPanelRegistry.register({ id: "redact", order: 70, labelKey: "redact.title", icon: EyeOff, Panel: RedactPanel });
addSaveGuard(unappliedMarksGuard);
