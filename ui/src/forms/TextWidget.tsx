import { useLayoutEffect, useRef, useState, type CSSProperties, type KeyboardEvent } from "react";
import { pdfFormsSet } from "../client/commands";
import type { DocumentId, FormField, FormWidget } from "../client/types";
import { runFormCommand } from "./formStore";
import { fieldLabel, widgetFontPoints } from "./formValues";
import { guardWidgetKeys } from "./widgetKeys";

const ALIGN = ["left", "center", "right"] as const;

interface Props {
  doc: DocumentId;
  field: FormField;
  widget: FormWidget;
  cssScale: number;
  box: CSSProperties;
  onTab(step: 1 | -1): void;
}

/**
 * A text field's input: see-through while it has no focus, so the page shows
 * the stored appearance; it commits on losing the focus (and on Enter in a
 * single line) when the text differs, Escape puts the stored text back.
 * The input is uncontrolled: its text lives in the element's value property
 * only, never in its value attribute, so a typed password stays out of the
 * page source.
 */
export function TextWidget({ doc, field, widget, cssScale, box, onTab }: Props) {
  const input = useRef<HTMLInputElement & HTMLTextAreaElement>(null);
  const [focused, setFocused] = useState(false);
  const discard = useRef(false);
  // The text last sent for the stored value it replaced: Enter and then
  // leaving the field send it once.
  const sent = useRef<{ from: string; text: string } | null>(null);
  useLayoutEffect(() => {
    if (!focused && input.current) input.current.value = field.value;
  }, [field.value, focused]);

  const commit = (value: string) => {
    if (value === field.value) return;
    if (sent.current && sent.current.from === field.value && sent.current.text === value) return;
    sent.current = { from: field.value, text: value };
    void runFormCommand(() => pdfFormsSet(doc, field.id, { value })).then((state) => {
      if (!state) sent.current = null;
    });
  };

  const onKeyDown = (event: KeyboardEvent<HTMLInputElement | HTMLTextAreaElement>) => {
    if (guardWidgetKeys(event, onTab)) return;
    if (event.key === "Escape") {
      event.preventDefault();
      discard.current = true;
      event.currentTarget.value = field.value;
      event.currentTarget.blur();
    } else if (event.key === "Enter" && !field.multiline) {
      event.preventDefault();
      commit(event.currentTarget.value);
    }
  };

  const fontSize = widgetFontPoints(field, widget) * cssScale;
  const inset = 2 * cssScale;
  const style: CSSProperties = {
    ...box,
    fontSize,
    lineHeight: 1.15,
    padding: field.multiline ? `${inset}px ${inset}px 0` : `0 ${inset}px`,
    textAlign: ALIGN[widget.align] ?? "left",
  };
  const common = {
    ref: input,
    className: "pdf-form-widget pdf-form-text",
    "data-widget": widget.id,
    "aria-label": fieldLabel(field),
    "aria-required": field.required || undefined,
    maxLength: field.maxLen !== null && field.maxLen > 0 ? field.maxLen : undefined,
    style,
    spellCheck: false,
    onFocus: () => {
      discard.current = false;
      setFocused(true);
    },
    onBlur: () => {
      setFocused(false);
      if (discard.current) {
        discard.current = false;
        return;
      }
      commit(input.current?.value ?? field.value);
    },
    onPointerDown: (event: React.PointerEvent) => event.stopPropagation(),
    onKeyDown,
  };
  if (field.multiline) {
    return <textarea {...common} />;
  }
  return (
    <input
      {...common}
      type={field.password ? "password" : "text"}
      autoComplete="off"
    />
  );
}
