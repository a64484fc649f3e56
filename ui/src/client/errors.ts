/**
 * The code of a failed call: the "code" text of an error object, else
 * "UNKNOWN" (plain-text errors of the updater, the shell's argument errors,
 * print_window).
 */
export function errorCodeOf(error: unknown): string {
  if (typeof error === "object" && error !== null && "code" in error) {
    const code = (error as { code: unknown }).code;
    if (typeof code === "string") return code;
  }
  return "UNKNOWN";
}

/**
 * The text key an area shows for a failure: its table's key for the code,
 * else the area's failure key.
 */
export function errorKeyOf(error: unknown, table: Readonly<Record<string, string>>, fallback: string): string {
  const code = errorCodeOf(error);
  return Object.prototype.hasOwnProperty.call(table, code) ? table[code] : fallback;
}
