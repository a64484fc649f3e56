export { LocaleProvider, useI18n, applyPageLanguage, startingLocale, type I18nValue } from "./LocaleProvider";
export { createTranslator, lookup, type TextParams, type TextTable, type Translator } from "./translator";
export { pickLocale, initialLocale, LANG_STORAGE_KEY } from "./pickLocale";
export { LANGUAGES, LOCALE_CODES, isLocaleCode, localeForHtmlLang, type LocaleCode } from "./languages";
export { pageTranslator } from "./pageTranslator";
