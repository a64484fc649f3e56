/** Elements a dialog moves the focus between. */
export const FOCUSABLE = 'button:not([disabled]), input:not([disabled]), [tabindex="0"]';

export function focusableIn(root: HTMLElement): HTMLElement[] {
  return Array.from(root.querySelectorAll<HTMLElement>(FOCUSABLE));
}
