// Form fields for the tests of the forms panel and layer.
import type { FormField, FormWidget } from "../client/types";

export function widget(id: string, page: number, rect: [number, number, number, number], extra: Partial<FormWidget> = {}): FormWidget {
  const [x, y, w, h] = rect;
  return { id, page, rect: { x, y, w, h }, onState: null, checked: false, fontSize: 0, align: 0, ...extra };
}

export function field(id: string, kind: string, widgets: FormWidget[], extra: Partial<FormField> = {}): FormField {
  return {
    id, name: `form.${id}`, kind, value: "", values: [], options: [], readOnly: false, required: false, multiline: false,
    password: false, multiSelect: false, editable: false, comb: false, maxLen: null, tooltip: null, widgets, ...extra,
  };
}
