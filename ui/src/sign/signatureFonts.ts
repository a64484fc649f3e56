/** The handwriting fonts offered for a typed signature, in order. */
export const SIGNATURE_FONTS = [
  "Segoe Script",
  "Ink Free",
  "Lucida Handwriting",
  "Bradley Hand",
  "Snell Roundhand",
  "Brush Script MT",
  "cursive",
] as const;

/** The font family of a choice followed by the generic handwriting style, which stands in for a missing font. */
export function signatureFontFamily(font: string): string {
  return font === "cursive" ? "cursive" : `"${font}", cursive`;
}
