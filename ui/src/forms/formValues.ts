// What the forms panel and layer derive from the field list: which widgets
// take input, the Tab order, the editing font size and the value shown in
// the panel's list.
import type { FormField, FormWidget } from "../client/types";

/** Read-only, button and signature fields take no input. */
export function isFillable(field: FormField): boolean {
  return !field.readOnly && field.kind !== "button" && field.kind !== "signature";
}

export interface TabStop {
  field: FormField;
  widget: FormWidget;
}

/**
 * The order Tab walks: the fields in list order (the back end sorts them by
 * page, top, left), fillable ones only, every widget of a radio field, the
 * first widget of each on-state of a check box (one field's boxes may each
 * stand for another choice) and the first widget of the others.
 */
export function tabOrder(fields: readonly FormField[]): TabStop[] {
  const stops: TabStop[] = [];
  for (const field of fields) {
    if (!isFillable(field) || field.widgets.length === 0) continue;
    for (const widget of stopWidgets(field)) stops.push({ field, widget });
  }
  return stops;
}

function stopWidgets(field: FormField): readonly FormWidget[] {
  if (field.kind === "radio") return field.widgets;
  if (field.kind !== "checkbox") return field.widgets.slice(0, 1);
  const seen = new Set<string | null>();
  return field.widgets.filter((widget) => {
    if (seen.has(widget.onState)) return false;
    seen.add(widget.onState);
    return true;
  });
}

/** The stop after (step 1) or before (step -1) the widget, wrapping around; null when the order is empty. */
export function nextStop(stops: readonly TabStop[], widgetId: string, step: 1 | -1): TabStop | null {
  if (stops.length === 0) return null;
  const at = stops.findIndex((stop) => stop.widget.id === widgetId);
  if (at < 0) return stops[step > 0 ? 0 : stops.length - 1];
  return stops[(at + step + stops.length) % stops.length];
}

/** The editing font size in points: the widget's own, else 12 for multiline fields, else by the widget's height. */
export function widgetFontPoints(field: FormField, widget: FormWidget): number {
  if (widget.fontSize > 0) return widget.fontSize;
  if (field.multiline) return 12;
  return Math.min(14, 0.65 * widget.rect.h);
}

const BULLET_LIMIT = 8;

/** The label of an option: its label, or its value when the label is empty. */
export function optionLabel(option: { value: string; label: string }): string {
  return option.label === "" ? option.value : option.label;
}

/**
 * The value the panel lists for a field; check boxes give the text key of yes
 * or no through `yesNo`.
 */
export function formValueSummary(field: FormField, yesNo: (yes: boolean) => string): string {
  switch (field.kind) {
    case "checkbox":
      return yesNo(field.value !== "Off" && field.value !== "");
    case "radio":
      return field.value === "Off" ? "" : field.value;
    case "combo": {
      const option = field.options.find((o) => o.value === field.value);
      return option ? optionLabel(option) : field.value;
    }
    case "list":
      return field.values
        .map((value) => {
          const option = field.options.find((o) => o.value === value);
          return option ? optionLabel(option) : value;
        })
        .join(", ");
    case "button":
    case "signature":
      return "";
    default:
      return field.password ? "•".repeat(Math.min(BULLET_LIMIT, [...field.value].length)) : field.value;
  }
}

/** The name a person knows a field by: its tooltip, else its full name. */
export function fieldLabel(field: FormField): string {
  return field.tooltip && field.tooltip.trim() !== "" ? field.tooltip : field.name;
}
