// Page ranges as a person types them ("1-3, 5", "8-", "2 – 5") and the page
// scope of a tool panel, resolved to the 0-based page list the back end takes.

export type PageScope = "all" | "current" | "custom";

/** Pages: null for every page, else 0-based indices; "invalid" when there is no usable list. */
export type ResolvedPages = number[] | null | "invalid";

export type RangeCheck = { pages: number[] } | { error: "syntax" | "outside" };

const RANGE = /^(\d*)[-–~](\d*)$/;

/**
 * Reads a range text: parts separated by commas, semicolons or blanks, each a
 * page or a range "a-b" (also with an en dash or "~", blanks allowed around
 * it; a missing start is 1, a missing end the last page; counting down when
 * a > b). Pages keep the order of their first mention. "outside" when the
 * text is well formed but names a page the document does not have.
 */
export function checkPageRanges(text: string, pageCount: number): RangeCheck {
  if (pageCount <= 0) return { error: "outside" };
  const joined = text.replace(/\s*([-–~])\s*/g, "$1");
  const parts = joined.split(/[,;\s]+/).map((part) => part.trim()).filter((part) => part !== "");
  if (parts.length === 0) return { error: "syntax" };
  const pages: number[] = [];
  const seen = new Set<number>();
  const add = (page: number) => {
    if (!seen.has(page)) {
      seen.add(page);
      pages.push(page - 1);
    }
  };
  let outside = false;
  for (const part of parts) {
    const range = RANGE.exec(part);
    if (range) {
      if (range[1] === "" && range[2] === "") return { error: "syntax" };
      const start = range[1] === "" ? 1 : Number(range[1]);
      const end = range[2] === "" ? pageCount : Number(range[2]);
      if (start < 1 || end < 1 || start > pageCount || end > pageCount) {
        outside = true;
        continue;
      }
      const step = start <= end ? 1 : -1;
      for (let page = start; page !== end + step; page += step) add(page);
    } else if (/^\d+$/.test(part)) {
      const page = Number(part);
      if (page < 1 || page > pageCount) outside = true;
      else add(page);
    } else {
      return { error: "syntax" };
    }
  }
  return outside ? { error: "outside" } : { pages };
}

/** The 0-based pages of a range text, or null when it is not valid for this document. */
export function parsePageRanges(text: string, pageCount: number): number[] | null {
  const checked = checkPageRanges(text, pageCount);
  return "pages" in checked ? checked.pages : null;
}

export function resolvePageScope(scope: PageScope, currentPage: number, rangeText: string, pageCount: number): ResolvedPages {
  if (scope === "all") return null;
  if (scope === "current") return [Math.max(0, Math.min(currentPage, pageCount - 1))];
  return parsePageRanges(rangeText, pageCount) ?? "invalid";
}
