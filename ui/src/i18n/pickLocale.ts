import { DEFAULT_LOCALE, isLocaleCode, type LocaleCode } from "./languages";

/**
 * Chooses an interface language from a comma-separated list of language tags
 * with optional qualities ("fr-CA, en;q=0.8"): the best-rated tag whose
 * primary subtag is one of ours ("ja" counts as "jp"), else English.
 */
export function pickLocale(list: string): LocaleCode {
  if (!list) return DEFAULT_LOCALE;
  const entries = list.split(",").map((raw, position) => {
    const [tag, quality = "q=1"] = raw.trim().split(";");
    const q = Number(quality.trim().replace("q=", ""));
    return { tag: tag.trim().toLowerCase(), q: Number.isNaN(q) ? 0 : q, position };
  });
  entries.sort((a, b) => b.q - a.q || a.position - b.position);
  for (const { tag } of entries) {
    const primary = tag.split("-")[0];
    if (primary === "ja") return "jp";
    if (isLocaleCode(primary)) return primary;
  }
  return DEFAULT_LOCALE;
}

export const LANG_STORAGE_KEY = "pdf_lang";

interface LocaleEnvironment {
  storage?: Pick<Storage, "getItem"> | null;
  navigator?: { languages?: readonly string[]; language?: string } | null;
}

/** The language the interface starts in: the stored choice, else the system's. */
export function initialLocale(env: LocaleEnvironment): LocaleCode {
  try {
    const stored = env.storage?.getItem(LANG_STORAGE_KEY);
    if (isLocaleCode(stored)) return stored;
  } catch {
    // Unreadable storage: follow the system languages.
  }
  const nav = env.navigator;
  if (!nav) return DEFAULT_LOCALE;
  const list = nav.languages && nav.languages.length > 0 ? nav.languages : nav.language ? [nav.language] : [];
  return pickLocale(list.join(","));
}
