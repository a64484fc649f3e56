import type { KeyboardEvent } from "react";

export interface PasswordFieldProps {
  label: string;
  onChange(value: string): void;
  invalid?: boolean;
  /** Enter pressed in the field. */
  onEnter?(): void;
  autoFocus?: boolean;
}

/**
 * A password input that keeps what is typed out of the page: the field is
 * uncontrolled, so the text never becomes its value attribute (a controlled
 * React input writes it there), and the browser is asked not to remember it.
 * To empty it, give it a new key.
 */
export function PasswordField({ label, onChange, invalid, onEnter, autoFocus }: PasswordFieldProps) {
  return (
    <input
      type="password"
      className="text-field"
      aria-label={label}
      placeholder={label}
      autoComplete="new-password"
      autoCapitalize="off"
      autoCorrect="off"
      spellCheck={false}
      autoFocus={autoFocus}
      aria-invalid={invalid || undefined}
      onChange={(event) => onChange(event.target.value)}
      onKeyDown={(event: KeyboardEvent<HTMLInputElement>) => {
        if (event.key === "Enter" && onEnter) {
          event.preventDefault();
          onEnter();
        }
      }}
    />
  );
}
