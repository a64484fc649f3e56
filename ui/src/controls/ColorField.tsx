export const COLOR_SWATCHES = ["#1c1c1e", "#ffffff", "#d70015", "#0a66ff", "#1f8a3b", "#ff9500"] as const;

export interface ColorFieldProps {
  label: string;
  /** A six-digit hexadecimal colour with a leading number sign. */
  value: string;
  onChange(value: string): void;
  /** The swatches offered; the six common colours unless given. */
  swatches?: readonly string[];
}

/** Round swatches and a free colour input. */
export function ColorField({ label, value, onChange, swatches = COLOR_SWATCHES }: ColorFieldProps) {
  const current = value.toLowerCase();
  return (
    <span className="color-field" role="group" aria-label={label}>
      {swatches.map((swatch) => (
        <button
          key={swatch}
          type="button"
          className="color-swatch"
          aria-label={swatch}
          aria-pressed={current === swatch}
          style={{ background: swatch }}
          onClick={() => onChange(swatch)}
        />
      ))}
      <input
        type="color"
        className="color-field-input"
        aria-label={label}
        value={/^#[0-9a-f]{6}$/.test(current) ? current : "#000000"}
        onChange={(event) => onChange(event.target.value)}
      />
    </span>
  );
}
