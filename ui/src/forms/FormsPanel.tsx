// The forms tool panel: reset, flatten, and the list of fields with their
// values; a field in the list takes the reader to its widget.
import { ChevronDown, ClipboardList } from "lucide-react";
import { useEffect } from "react";
import { pdfFormsFlatten, pdfFormsReset } from "../client/commands";
import { Button } from "../controls/Button";
import { EmptyState } from "../controls/EmptyState";
import { MenuButton } from "../controls/MenuButton";
import { Spinner } from "../controls/Spinner";
import { useDocumentStore } from "../documents/documentStore";
import { useI18n } from "../i18n";
import { ToolPanelRegistry } from "../registries";
import { focusStop } from "./focusWidget";
import { loadFormList, runFormCommand, useFormFields, useFormStore } from "./formStore";
import { fieldLabel, formValueSummary, tabOrder } from "./formValues";
import type { FormField } from "../client/types";
import "./FormLayer";

export function FormsPanel({ tabKey }: { tabKey: string }) {
  const { t } = useI18n();
  const doc = useDocumentStore((s) => s.tabs.find((tab) => tab.key === tabKey)?.doc ?? null);
  const fields = useFormFields(doc?.id ?? null);
  const busy = useFormStore((s) => s.busy);
  useEffect(() => {
    if (doc) void loadFormList(doc.id, doc.revision);
  }, [doc?.id, doc?.revision]);
  if (!doc) return null;

  if (fields === null) {
    return (
      <div className="tool-form tool-loading" data-panel="forms" aria-busy="true">
        <Spinner />
      </div>
    );
  }
  const flatten = (annotations: boolean) => void runFormCommand(() => pdfFormsFlatten(doc.id, annotations));
  const goTo = (field: FormField) => {
    const stop = tabOrder([field])[0] ?? (field.widgets[0] ? { field, widget: field.widgets[0] } : null);
    if (stop) focusStop(tabKey, stop, true);
  };
  return (
    <div className="tool-form" data-panel="forms">
      <div className="tool-form-actions">
        <Button busy={busy} onClick={() => void runFormCommand(() => pdfFormsReset(doc.id))}>
          {t("forms.reset")}
        </Button>
        <MenuButton
          label={t("forms.flatten")}
          triggerClassName="btn btn-secondary forms-flatten-trigger"
          trigger={
            <>
              <span>{t("forms.flatten")}</span>
              <ChevronDown size={14} aria-hidden="true" />
            </>
          }
          items={[
            { id: "fields", label: t("forms.flattenFields"), onSelect: () => flatten(false) },
            { id: "all", label: t("forms.flattenAll"), onSelect: () => flatten(true) },
          ]}
        />
      </div>
      {fields.length === 0 ? (
        <EmptyState scene="document" size="sm" title={t("forms.empty")} />
      ) : (
        <ul className="forms-field-list">
          {fields.map((field) => (
            <li key={field.id}>
              <button type="button" className="forms-field-row" data-field={field.id} onClick={() => goTo(field)}>
                <span className="forms-field-name">
                  {fieldLabel(field)}
                  {field.required ? " *" : ""}
                </span>
                <span className="forms-field-value">
                  {formValueSummary(field, (yes) => t(yes ? "common.yes" : "common.no"))}
                </span>
              </button>
            </li>
          ))}
        </ul>
      )}
    </div>
  );
}

ToolPanelRegistry.register({ id: "forms", order: 34, labelKey: "forms.title", icon: ClipboardList, Panel: FormsPanel });
