// The thirteen interface languages, in the order the language menu lists them.

export const LOCALE_CODES = ["en", "ko", "jp", "es", "fr", "pt", "id", "th", "hi", "bn", "ta", "te", "mr"] as const;

export type LocaleCode = (typeof LOCALE_CODES)[number];

export const DEFAULT_LOCALE: LocaleCode = "en";

export interface LanguageInfo {
  /** The language's own name, shown in the language menu. */
  ownName: string;
  /** The page's lang attribute ("ja" for the code "jp"). */
  htmlLang: string;
  /** The locale of number, date and unit formatting. */
  intl: string;
}

export const LANGUAGES: Record<LocaleCode, LanguageInfo> = {
  en: { ownName: "English", htmlLang: "en", intl: "en-US" },
  ko: { ownName: "한국어", htmlLang: "ko", intl: "ko-KR" },
  jp: { ownName: "日本語", htmlLang: "ja", intl: "ja-JP" },
  es: { ownName: "Español", htmlLang: "es", intl: "es-ES" },
  fr: { ownName: "Français", htmlLang: "fr", intl: "fr-FR" },
  pt: { ownName: "Português", htmlLang: "pt", intl: "pt-BR" },
  id: { ownName: "Bahasa Indonesia", htmlLang: "id", intl: "id-ID" },
  th: { ownName: "ไทย", htmlLang: "th", intl: "th-TH" },
  hi: { ownName: "हिन्दी", htmlLang: "hi", intl: "hi-IN" },
  bn: { ownName: "বাংলা", htmlLang: "bn", intl: "bn-BD" },
  ta: { ownName: "தமிழ்", htmlLang: "ta", intl: "ta-IN" },
  te: { ownName: "తెలుగు", htmlLang: "te", intl: "te-IN" },
  mr: { ownName: "मराठी", htmlLang: "mr", intl: "mr-IN" },
};

export function isLocaleCode(value: unknown): value is LocaleCode {
  return typeof value === "string" && (LOCALE_CODES as readonly string[]).includes(value);
}

/** The code whose page language attribute equals `htmlLang`, or "en". */
export function localeForHtmlLang(htmlLang: string | null | undefined): LocaleCode {
  return LOCALE_CODES.find((code) => LANGUAGES[code].htmlLang === htmlLang) ?? DEFAULT_LOCALE;
}
