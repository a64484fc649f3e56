import { useEffect, useState, type KeyboardEvent } from "react";

export interface NumberFieldProps {
  label: string;
  value: number;
  min: number;
  max: number;
  step?: number;
  /** Shown after the input: "pt", "mm", "%", "°". */
  suffix?: string;
  onChange(value: number): void;
  disabled?: boolean;
}

/** Parses what was typed: a finite decimal number clamped to min..max, or null to put the value back. */
export function parseNumberInput(text: string, min: number, max: number): number | null {
  const trimmed = text.trim().replace(",", ".");
  if (trimmed === "" || !/^[+-]?(\d+\.?\d*|\.\d+)$/.test(trimmed)) return null;
  const value = Number(trimmed);
  return Number.isFinite(value) ? Math.min(max, Math.max(min, value)) : null;
}

/**
 * A number typed as text: committed on blur or Enter (clamped; anything that
 * is not a number puts the current value back), stepped with the arrow keys.
 */
export function NumberField({ label, value, min, max, step = 1, suffix, onChange, disabled }: NumberFieldProps) {
  const [text, setText] = useState(String(value));
  useEffect(() => setText(String(value)), [value]);

  const commit = () => {
    const parsed = parseNumberInput(text, min, max);
    if (parsed === null) setText(String(value));
    else {
      setText(String(parsed));
      if (parsed !== value) onChange(parsed);
    }
  };
  const onKeyDown = (event: KeyboardEvent<HTMLInputElement>) => {
    if (event.key === "Enter") {
      event.preventDefault();
      commit();
    } else if (event.key === "ArrowUp" || event.key === "ArrowDown") {
      event.preventDefault();
      const next = Math.min(max, Math.max(min, value + (event.key === "ArrowUp" ? step : -step)));
      const rounded = Math.round(next * 1e6) / 1e6;
      setText(String(rounded));
      if (rounded !== value) onChange(rounded);
    }
  };
  return (
    <span className="number-field">
      <input
        type="text"
        inputMode="decimal"
        className="text-field number-field-input"
        aria-label={label}
        value={text}
        disabled={disabled}
        onChange={(event) => setText(event.target.value)}
        onBlur={commit}
        onKeyDown={onKeyDown}
      />
      {suffix && <span className="number-field-suffix">{suffix}</span>}
    </span>
  );
}
