const UNITS = ["byte", "kilobyte", "megabyte", "gigabyte"] as const;

/** A byte count in the locale's short unit style ("1.5 MB"). */
export function formatBytes(n: number, locale: string): string {
  let value = n;
  let unit = 0;
  while (value >= 1024 && unit < UNITS.length - 1) {
    value /= 1024;
    unit += 1;
  }
  return new Intl.NumberFormat(locale, {
    style: "unit",
    unit: UNITS[unit],
    unitDisplay: "short",
    maximumFractionDigits: unit === 0 ? 0 : 1,
  }).format(value);
}
