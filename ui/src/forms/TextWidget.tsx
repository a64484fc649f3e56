import { useLayoutEffect, useRef, useState, type CSSProperties, type KeyboardEvent } from "react";
import { pdfFormsSet } from "../client/commands";
import type { DocumentId, FormField, FormWidget } from "../client/types";
import { useDocumentStore } from "../documents/documentStore";
import { runFormCommand, storedFieldValue } from "./formStore";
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
 * single line) when the text differs from the value the back end holds at that
 * moment (after a reset or an undo too), Escape puts the stored text back.
 * The input is uncontrolled: its text lives in the element's value property
 * only, never in its value attribute, so a typed password stays out of the
 * page source.
 */
export function TextWidget({ doc, field, widget, cssScale, box, onTab }: Props) {
  const input = useRef<HTMLInputElement & HTMLTextAreaElement>(null);
  const [focused, setFocused] = useState(false);
  const discard = useRef(false);
  // Commits run one after another: Enter and then leaving the field compare
  // the second time with what the first one stored.
  const commits = useRef<Promise<void>>(Promise.resolve());
  useLayoutEffect(() => {
    if (!focused && input.current) input.current.value = field.value;
  }, [field.value, focused]);

  // Stores the text unless the field holds it already at the document's
  // current revision (read from that revision's field list).
  const storeIfChanged = async (value: string) => {
    const tab = useDocumentStore.getState().tabs.find((t) => t.doc.id === doc);
    if (!tab) return;
    if (value === (await storedFieldValue(doc, tab.doc.revision, field.id))) return;
    await runFormCommand(() => pdfFormsSet(doc, field.id, { value }));
  };
  const commit = (value: string) => {
    commits.current = commits.current.then(() => storeIfChanged(value));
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
