// The translator over a language's text table with English as fallback.

export type TextTable = { readonly [key: string]: string | TextTable };
export type TextParams = Record<string, string | number>;

export interface Translator {
  t(key: string, params?: TextParams): string;
  tCount(key: string, n: number, params?: TextParams): string;
}

/** The text at a dotted key, or undefined for a missing part, a group or a non-text. */
export function lookup(table: TextTable, key: string): string | undefined {
  let value: string | TextTable | undefined = table;
  for (const part of key.split(".")) {
    if (typeof value !== "object" || value === null || !Object.prototype.hasOwnProperty.call(value, part)) {
      return undefined;
    }
    value = (value as TextTable)[part];
  }
  return typeof value === "string" ? value : undefined;
}

const PLACEHOLDER = /\{\{([A-Za-z0-9_]+)\}\}/g;

export function fill(text: string, params: TextParams): string {
  return text.replace(PLACEHOLDER, (whole, name: string) =>
    Object.prototype.hasOwnProperty.call(params, name) ? String(params[name]) : whole,
  );
}

export function createTranslator(current: TextTable, english: TextTable): Translator {
  const t = (key: string, params?: TextParams): string => {
    const text = lookup(current, key) ?? lookup(english, key);
    if (text === undefined) {
      console.warn("[pdf] missing translation: " + key);
      return key;
    }
    return params ? fill(text, params) : text;
  };
  const tCount = (key: string, n: number, params?: TextParams): string =>
    t(key + (n === 1 ? "_one" : "_other"), { count: n, ...params });
  return { t, tCount };
}
