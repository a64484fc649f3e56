// The "forms" page layer: a live input over every fillable widget of the
// page. It is live on the active tab whatever panel is open, except while a
// tool needs the pointer (the content editor, a drawing or placing tool).
import { useEffect, useRef, type CSSProperties } from "react";
import type { FormField, FormWidget } from "../client/types";
import { useDocumentStore } from "../documents/documentStore";
import { PageLayerRegistry, type PageLayerProps } from "../registries";
import { formsTakeInput, usePagePointer } from "../tools/pagePointer";
import { ChoiceWidget } from "./ChoiceWidget";
import { moveWidgetFocus } from "./focusWidget";
import { clearWidgetFocus, loadFormList, useFormFields, useFormStore } from "./formStore";
import { isFillable } from "./formValues";
import { TextWidget } from "./TextWidget";
import { ToggleWidget } from "./ToggleWidget";

interface PlacedWidget {
  field: FormField;
  widget: FormWidget;
}

function pageWidgets(fields: readonly FormField[], page: number): PlacedWidget[] {
  const placed: PlacedWidget[] = [];
  for (const field of fields) {
    if (!isFillable(field)) continue;
    for (const widget of field.widgets) if (widget.page === page) placed.push({ field, widget });
  }
  return placed;
}

export function FormLayer({ tabKey, doc, revision, page, cssScale }: PageLayerProps) {
  const active = useDocumentStore((s) => s.active === tabKey);
  const panel = useDocumentStore((s) => s.panel);
  const owner = usePagePointer((s) => s.owner);
  const live = active && formsTakeInput(panel, owner);
  const fields = useFormFields(doc);
  const focus = useFormStore((s) => s.focus);
  const layerRef = useRef<HTMLDivElement>(null);

  useEffect(() => {
    if (active) void loadFormList(doc, revision);
  }, [active, doc, revision]);

  const widgets = live && fields ? pageWidgets(fields, page) : [];

  // A widget asked for by Tab or the panel's list takes the focus once drawn here.
  useEffect(() => {
    if (!focus || focus.tabKey !== tabKey || !layerRef.current) return;
    const element = Array.from(layerRef.current.querySelectorAll<HTMLElement>("[data-widget]")).find(
      (el) => el.dataset.widget === focus.widget,
    );
    if (!element) return;
    element.focus();
    clearWidgetFocus(focus);
  });

  if (widgets.length === 0 || !fields) return null;
  const onTab = (from: string) => (step: 1 | -1) => moveWidgetFocus(tabKey, fields, from, step);
  return (
    <div ref={layerRef} className="pdf-form-layer" data-forms-page={page}>
      {widgets.map(({ field, widget }) => {
        const box: CSSProperties = {
          left: widget.rect.x * cssScale,
          top: widget.rect.y * cssScale,
          width: widget.rect.w * cssScale,
          height: widget.rect.h * cssScale,
        };
        const props = { doc, field, widget, box, onTab: onTab(widget.id) };
        if (field.kind === "checkbox" || field.kind === "radio") return <ToggleWidget key={widget.id} {...props} />;
        if (field.kind === "combo" || field.kind === "list") {
          return <ChoiceWidget key={widget.id} {...props} cssScale={cssScale} />;
        }
        return <TextWidget key={widget.id} {...props} cssScale={cssScale} />;
      })}
    </div>
  );
}

PageLayerRegistry.register({ id: "forms", order: 30, Layer: FormLayer });
