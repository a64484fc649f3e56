// Texts of the properties dialog: page sizes with their paper names, and PDF dates.
const PAPERS: [string, number, number][] = [
  ["A3", 297, 420],
  ["A4", 210, 297],
  ["A5", 148, 210],
  ["B5", 176, 250],
  ["Letter", 215.9, 279.4],
  ["Legal", 215.9, 355.6],
  ["Tabloid", 279.4, 431.8],
];

const side = (mm: number) => (Math.abs(mm - Math.round(mm)) <= 0.05 ? String(Math.round(mm)) : mm.toFixed(1));

/** "215.9 × 279.4 mm (Letter)" from a size in points. */
export function formatPageSize([width, height]: [number, number]): string {
  const w = (width * 25.4) / 72;
  const h = (height * 25.4) / 72;
  const near = (a: number, b: number) => Math.abs(a - b) <= 1.5;
  const paper = PAPERS.find(([, pw, ph]) => (near(w, pw) && near(h, ph)) || (near(w, ph) && near(h, pw)));
  return `${side(w)} × ${side(h)} mm${paper ? ` (${paper[0]})` : ""}`;
}

const PDF_DATE = /^(?:D:)?(\d{4})(\d{2})?(\d{2})?(\d{2})?(\d{2})?(\d{2})?([Zz+-])?(\d{2})?'?(\d{2})?'?$/;

/** A PDF date text as an instant, or null when it does not parse. */
export function parsePdfDate(text: string): Date | null {
  const match = PDF_DATE.exec(text.trim());
  if (!match) return null;
  const n = (i: number, fallback: number) => (match[i] === undefined ? fallback : Number(match[i]));
  const [year, month, day, hour, minute, second] = [n(1, 0), n(2, 1), n(3, 1), n(4, 0), n(5, 0), n(6, 0)];
  if (month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 59) return null;
  let ms = Date.UTC(year, month - 1, day, hour, minute, second);
  const check = new Date(ms);
  if (check.getUTCMonth() !== month - 1 || check.getUTCDate() !== day) return null;
  const offset = (n(8, 0) * 60 + n(9, 0)) * 60_000;
  if (match[7] === "+") ms -= offset;
  else if (match[7] === "-") ms += offset;
  return new Date(ms);
}
