// The text tables, compiled into the script. Every lang/<code>.json present
// at build time is included; a code without a table reads English.
import type { TextTable } from "./translator";
import { isLocaleCode, type LocaleCode } from "./languages";
import english from "../lang/en.json";

const files = import.meta.glob<TextTable>("../lang/*.json", { eager: true, import: "default" });

const tables = new Map<LocaleCode, TextTable>();
for (const [path, table] of Object.entries(files)) {
  const code = path.slice(path.lastIndexOf("/") + 1, -".json".length);
  if (isLocaleCode(code)) tables.set(code, table);
}

export const ENGLISH: TextTable = english;

export function tableFor(code: LocaleCode): TextTable {
  return tables.get(code) ?? ENGLISH;
}
