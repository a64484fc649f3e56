import { localeForHtmlLang } from "./languages";
import { ENGLISH, tableFor } from "./tables";
import { createTranslator, type Translator } from "./translator";

/** A translator in the language the page currently shows (its lang attribute). */
export function pageTranslator(): Translator {
  return createTranslator(tableFor(localeForHtmlLang(document.documentElement.lang)), ENGLISH);
}
