// The text and image objects of a page, as "pdf_content_objects" lists them,
// kept per document revision. The key holds the revision, so any change of
// the document makes the next read ask the back end again.
import { useEffect, useState } from "react";
import { pdfContentObjects } from "../client/commands";
import type { ContentObject, DocumentId } from "../client/types";

export const CONTENT_CACHE_KEYS = 200;

type Loader = (doc: DocumentId, page: number) => Promise<ContentObject[]>;

interface Entry {
  pending: Promise<ContentObject[]>;
  list?: ContentObject[];
}

export class ContentObjectCache {
  private entries = new Map<string, Entry>();

  constructor(
    private readonly load: Loader,
    private readonly limit = CONTENT_CACHE_KEYS,
  ) {}

  static key(doc: DocumentId, revision: number, page: number): string {
    return `${doc}:${revision}:${page}`;
  }

  /** The page's objects at that revision; a failed answer counts as an empty list. */
  read(doc: DocumentId, revision: number, page: number): Promise<ContentObject[]> {
    const key = ContentObjectCache.key(doc, revision, page);
    const known = this.entries.get(key);
    if (known) return known.pending;
    const entry: Entry = {
      pending: this.load(doc, page).then(
        (list) => list,
        () => [] as ContentObject[],
      ),
    };
    entry.pending = entry.pending.then((list) => (entry.list = list));
    this.entries.set(key, entry);
    // First in, first out: the oldest key goes.
    while (this.entries.size > this.limit) this.entries.delete(this.entries.keys().next().value as string);
    return entry.pending;
  }

  /** Forgets every revision of a closed document. */
  forget(doc: DocumentId): void {
    for (const key of [...this.entries.keys()]) if (key.startsWith(`${doc}:`)) this.entries.delete(key);
  }

  /** The settled list, or undefined while it is unknown or pending. */
  peek(doc: DocumentId, revision: number, page: number): ContentObject[] | undefined {
    return this.entries.get(ContentObjectCache.key(doc, revision, page))?.list;
  }
}

export const contentObjectCache = new ContentObjectCache(pdfContentObjects);

/** The page's objects while `live`; null while they are being read (or while not live). */
export function useContentObjects(
  doc: DocumentId,
  revision: number,
  page: number,
  live: boolean,
): ContentObject[] | null {
  const key = ContentObjectCache.key(doc, revision, page);
  const [answer, setAnswer] = useState<{ key: string; list: ContentObject[] } | null>(null);
  useEffect(() => {
    if (!live) return;
    const known = contentObjectCache.peek(doc, revision, page);
    if (known) {
      setAnswer({ key, list: known });
      return;
    }
    let current = true;
    void contentObjectCache.read(doc, revision, page).then((list) => current && setAnswer({ key, list }));
    return () => {
      current = false;
    };
    // The key stands for doc, revision and page.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [key, live]);
  if (!live) return null;
  if (answer && answer.key === key) return answer.list;
  return contentObjectCache.peek(doc, revision, page) ?? null;
}
