// The redaction panel's list of the tab's marks: a row per mark that shows
// it in the viewer when pressed, and Delete or Backspace outside a text field
// for the selected one.
import { X } from "lucide-react";
import { memo, useEffect } from "react";
import { Button } from "../controls/Button";
import { IconButton } from "../controls/IconButton";
import { useDocumentStore } from "../documents/documentStore";
import { useI18n } from "../i18n";
import { isTextEntry } from "../shortcuts/textEntry";
import { markRow } from "./redactPlan";
import { clearMarks, removeMarks, selectMark, useRedactionStore, useTabMarks, type RedactionMark } from "./redactionStore";

/** Delete or Backspace outside a text field removes the tab's selected mark. */
export function useDeleteSelectedMark(tabKey: string) {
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

export function MarkList({ tabKey }: { tabKey: string }) {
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
