/** The text after the last slash or backslash; the whole text when that is empty. */
export function baseName(path: string): string {
  const cut = Math.max(path.lastIndexOf("/"), path.lastIndexOf("\\"));
  const name = path.slice(cut + 1);
  return name === "" ? path : name;
}

/** Removes a final extension (a "." and what follows, without ".", "/" or "\"). */
export function stripExtension(text: string): string {
  const dot = text.lastIndexOf(".");
  if (dot < 0) return text;
  const tail = text.slice(dot + 1);
  return /[./\\]/.test(tail) ? text : text.slice(0, dot);
}

/** The text before the last separator, when that separator is not the first character; else "". */
export function dirName(path: string): string {
  const cut = Math.max(path.lastIndexOf("/"), path.lastIndexOf("\\"));
  return cut > 0 ? path.slice(0, cut) : "";
}

/** Paths compare exactly, and without letter case only on Windows. */
export function samePath(a: string, b: string, userAgent = typeof navigator === "undefined" ? "" : navigator.userAgent) {
  return /windows/i.test(userAgent) ? a.toLowerCase() === b.toLowerCase() : a === b;
}
