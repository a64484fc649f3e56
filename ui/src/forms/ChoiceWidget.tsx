import { Check } from "lucide-react";
import { useEffect, useRef, useState, type CSSProperties, type KeyboardEvent } from "react";
import { pdfFormsSet } from "../client/commands";
import type { DocumentId, FormField, FormWidget } from "../client/types";
import { useI18n } from "../i18n";
import { runFormCommand } from "./formStore";
import { fieldLabel, optionLabel } from "./formValues";
import { guardWidgetKeys } from "./widgetKeys";

interface Props {
  doc: DocumentId;
  field: FormField;
  widget: FormWidget;
  cssScale: number;
  box: CSSProperties;
  onTab(step: 1 | -1): void;
}

const POPUP_GAP = 2;
const POPUP_MIN_WIDTH = 160;

/** The values a choice field has chosen: a list box's values, a combo box's value. */
function chosenValues(field: FormField): string[] {
  if (field.kind === "list") return field.values;
  return field.value === "" ? [] : [field.value];
}

/**
 * A combo or list box: a see-through button that opens a pop-up list of the
 * options below the widget; an editable combo box also takes typed text.
 */
export function ChoiceWidget({ doc, field, widget, cssScale, box, onTab }: Props) {
  const { t } = useI18n();
  const [open, setOpen] = useState(false);
  const [highlight, setHighlight] = useState(0);
  const [typed, setTyped] = useState("");
  // A multi-select list shows its toggles at once, before the new list arrives.
  const [chosen, setChosen] = useState<string[]>(() => chosenValues(field));
  const buttonRef = useRef<HTMLButtonElement>(null);
  const popupRef = useRef<HTMLDivElement>(null);
  const inputRef = useRef<HTMLInputElement>(null);
  const multi = field.kind === "list" && field.multiSelect;
  const editable = field.kind === "combo" && field.editable;

  useEffect(() => setChosen(chosenValues(field)), [field]);

  useEffect(() => {
    if (!open) return;
    (editable ? inputRef.current : popupRef.current)?.focus();
    const onDown = (event: PointerEvent) => {
      const target = event.target as Node;
      if (popupRef.current?.contains(target) || buttonRef.current?.contains(target)) return;
      setOpen(false);
    };
    document.addEventListener("pointerdown", onDown, true);
    return () => document.removeEventListener("pointerdown", onDown, true);
  }, [open, editable]);

  useEffect(() => {
    if (open) popupRef.current?.querySelector(`[data-option="${highlight}"]`)?.scrollIntoView({ block: "nearest" });
  }, [open, highlight]);

  const openList = () => {
    const values = chosenValues(field);
    const first = field.options.findIndex((o) => values.includes(o.value));
    setHighlight(Math.max(0, first));
    setTyped(field.kind === "combo" ? field.value : "");
    setOpen(true);
  };
  const close = () => {
    setOpen(false);
    buttonRef.current?.focus();
  };
  const send = (input: { value?: string; values?: string[] }) =>
    void runFormCommand(() => pdfFormsSet(doc, field.id, input));

  const choose = (index: number) => {
    const option = field.options[index];
    if (!option) return;
    if (multi) {
      const values = chosen.includes(option.value)
        ? chosen.filter((v) => v !== option.value)
        : [...chosen, option.value];
      setChosen(values);
      send({ values });
      return;
    }
    close();
    if (field.kind === "list") send({ values: [option.value] });
    else if (option.value !== field.value) send({ value: option.value });
  };

  const onWidgetKey = (event: KeyboardEvent<HTMLButtonElement>) => {
    if (guardWidgetKeys(event, onTab)) return;
    if (event.key === "ArrowDown" || event.key === "Enter" || event.key === " ") {
      event.preventDefault();
      openList();
    }
  };
  const onListKey = (event: KeyboardEvent) => {
    if (event.ctrlKey || event.metaKey) return;
    event.stopPropagation();
    const count = field.options.length;
    switch (event.key) {
      case "ArrowDown":
        event.preventDefault();
        if (count) setHighlight((h) => Math.min(count - 1, h + 1));
        break;
      case "ArrowUp":
        event.preventDefault();
        if (count) setHighlight((h) => Math.max(0, h - 1));
        break;
      case "Enter":
        event.preventDefault();
        if (editable && event.target === inputRef.current) {
          close();
          if (typed !== field.value) send({ value: typed });
        } else choose(highlight);
        break;
      case " ":
        if (event.target === inputRef.current) break;
        event.preventDefault();
        choose(highlight);
        break;
      case "Escape":
        event.preventDefault();
        close();
        break;
      case "Tab":
        event.preventDefault();
        setOpen(false);
        onTab(event.shiftKey ? -1 : 1);
        break;
    }
  };

  const left = Number(box.left ?? 0);
  const top = Number(box.top ?? 0) + Number(box.height ?? 0) + POPUP_GAP;
  const width = Math.max(POPUP_MIN_WIDTH, widget.rect.w * cssScale);
  return (
    <>
      <button
        ref={buttonRef}
        type="button"
        className="pdf-form-widget pdf-form-choice"
        aria-haspopup="listbox"
        aria-expanded={open}
        aria-label={fieldLabel(field)}
        data-widget={widget.id}
        style={box}
        onPointerDown={(event) => event.stopPropagation()}
        onKeyDown={onWidgetKey}
        onClick={() => (open ? setOpen(false) : openList())}
      />
      {open && (
        <div
          ref={popupRef}
          className="pdf-form-popup scroll-thin"
          role="listbox"
          aria-label={fieldLabel(field)}
          aria-multiselectable={multi || undefined}
          tabIndex={-1}
          style={{ left, top, minWidth: width }}
          onPointerDown={(event) => event.stopPropagation()}
          onKeyDown={onListKey}
        >
          {editable && (
            <input
              ref={inputRef}
              className="text-field pdf-form-popup-input"
              aria-label={fieldLabel(field)}
              value={typed}
              maxLength={field.maxLen !== null && field.maxLen > 0 ? field.maxLen : undefined}
              onChange={(event) => setTyped(event.target.value)}
            />
          )}
          {field.options.length === 0 && <div className="pdf-form-popup-empty">{t("forms.noOptions")}</div>}
          {field.options.map((option, index) => {
            const selected = chosen.includes(option.value);
            return (
              <div
                key={`${index}:${option.value}`}
                role="option"
                aria-selected={selected}
                data-option={index}
                data-highlight={index === highlight || undefined}
                className="pdf-form-option"
                onPointerEnter={() => setHighlight(index)}
                onClick={() => choose(index)}
              >
                <span className="pdf-form-option-check">{selected && <Check size={14} aria-hidden="true" />}</span>
                <span>{optionLabel(option)}</span>
              </div>
            );
          })}
        </div>
      )}
    </>
  );
}
