import { createContext, useCallback, useContext, useLayoutEffect, useMemo, useState, type ReactNode } from "react";
import { LANGUAGES, type LocaleCode } from "./languages";
import { initialLocale, LANG_STORAGE_KEY } from "./pickLocale";
import { ENGLISH, tableFor } from "./tables";
import { createTranslator, type Translator } from "./translator";

export interface I18nValue extends Translator {
  locale: LocaleCode;
  intl: string;
  setLocale(code: LocaleCode): void;
}

const I18nContext = createContext<I18nValue | null>(null);

function safeStorage(): Storage | null {
  try {
    return window.localStorage;
  } catch {
    return null;
  }
}

export function startingLocale(): LocaleCode {
  return initialLocale({
    storage: typeof window === "undefined" ? null : safeStorage(),
    navigator: typeof navigator === "undefined" ? null : navigator,
  });
}

/** Sets the page's language attribute for a code ("ja" for "jp"). */
export function applyPageLanguage(code: LocaleCode): void {
  document.documentElement.lang = LANGUAGES[code].htmlLang;
}

export function LocaleProvider({ children, initial }: { children: ReactNode; initial?: LocaleCode }) {
  const [locale, setLocaleState] = useState<LocaleCode>(() => initial ?? startingLocale());

  useLayoutEffect(() => applyPageLanguage(locale), [locale]);

  const setLocale = useCallback((code: LocaleCode) => {
    setLocaleState(code);
    try {
      safeStorage()?.setItem(LANG_STORAGE_KEY, code);
    } catch {
      // Not remembered; the choice still applies until the page closes.
    }
  }, []);

  const value = useMemo<I18nValue>(() => {
    const translator = createTranslator(tableFor(locale), ENGLISH);
    return { ...translator, locale, intl: LANGUAGES[locale].intl, setLocale };
  }, [locale, setLocale]);

  return <I18nContext.Provider value={value}>{children}</I18nContext.Provider>;
}

export function useI18n(): I18nValue {
  const value = useContext(I18nContext);
  if (!value) throw new Error("useI18n must be used inside <LocaleProvider>");
  return value;
}

