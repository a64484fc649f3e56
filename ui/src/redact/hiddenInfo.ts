// The hidden information a document carries, by category: which categories
// are present, and the removal choices sent for them.
import type { HiddenInfo, SanitizeOptions } from "../client/types";

export const HIDDEN_INFO_CATEGORIES = ["metadata", "attachments", "scripts", "annotationAuthors", "hiddenLayers"] as const;
export type HiddenInfoCategory = (typeof HIDDEN_INFO_CATEGORIES)[number];

/** What a failed report counts as: nothing found. */
export const NOTHING_HIDDEN: HiddenInfo = { metadata: false, attachments: 0, scripts: 0, annotationAuthors: 0, hiddenLayers: 0 };

/** Metadata when it is there, the others when their count is above 0, in the categories' order. */
export function presentCategories(info: HiddenInfo): HiddenInfoCategory[] {
  return HIDDEN_INFO_CATEGORIES.filter((category) =>
    category === "metadata" ? info.metadata === true : (info[category] as number) > 0,
  );
}

/** One choice per category: true only for a present category that is switched on. */
export function sanitizeOptions(info: HiddenInfo, switchedOff: ReadonlySet<HiddenInfoCategory>): SanitizeOptions {
  const present = new Set(presentCategories(info));
  const choose = (category: HiddenInfoCategory) => present.has(category) && !switchedOff.has(category);
  return {
    metadata: choose("metadata"),
    attachments: choose("attachments"),
    scripts: choose("scripts"),
    annotationAuthors: choose("annotationAuthors"),
    hiddenLayers: choose("hiddenLayers"),
  };
}
