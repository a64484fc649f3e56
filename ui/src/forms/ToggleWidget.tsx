import type { CSSProperties } from "react";
import { pdfFormsSet } from "../client/commands";
import type { DocumentId, FieldInput, FormField, FormWidget } from "../client/types";
import { runFormCommand } from "./formStore";
import { fieldLabel } from "./formValues";
import { guardWidgetKeys } from "./widgetKeys";

interface Props {
  doc: DocumentId;
  field: FormField;
  widget: FormWidget;
  box: CSSProperties;
  onTab(step: 1 | -1): void;
}

/** A check box or radio button: a see-through button over the widget's own appearance. */
export function ToggleWidget({ doc, field, widget, box, onTab }: Props) {
  const radio = field.kind === "radio";
  const press = () => {
    if (!radio) {
      // The box clicked is ticked by its own state: the boxes of one field
      // may each carry another, only one of which can be on.
      const input: FieldInput = { checked: !widget.checked };
      if (!widget.checked && widget.onState) input.value = widget.onState;
      void runFormCommand(() => pdfFormsSet(doc, field.id, input));
    } else if (!widget.checked && widget.onState) {
      const value = widget.onState;
      void runFormCommand(() => pdfFormsSet(doc, field.id, { value }));
    }
  };
  return (
    <button
      type="button"
      className="pdf-form-widget pdf-form-toggle"
      role={radio ? "radio" : "checkbox"}
      aria-checked={widget.checked}
      aria-label={fieldLabel(field)}
      data-widget={widget.id}
      style={box}
      onPointerDown={(event) => event.stopPropagation()}
      onKeyDown={(event) => void guardWidgetKeys(event, onTab)}
      onClick={press}
    />
  );
}
