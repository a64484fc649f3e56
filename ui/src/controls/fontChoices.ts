// The font families the back end writes new text in, with their label keys.
export type FontFamily = "sans" | "serif" | "mono";

export const fontChoices: { value: FontFamily; labelKey: string }[] = [
  { value: "sans", labelKey: "edit.fontSans" },
  { value: "serif", labelKey: "edit.fontSerif" },
  { value: "mono", labelKey: "edit.fontMono" },
];
