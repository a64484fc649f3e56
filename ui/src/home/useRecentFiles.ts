import { useCallback, useEffect, useRef, useState } from "react";
import { libraryRecent } from "../client/commands";
import type { RecentFile } from "../client/types";

let early: Promise<RecentFile[]> | null = null;

/**
 * Asks for the recent list as the page starts, before the interface first
 * renders: the home screen's first load takes this answer instead of asking
 * only after its first frame.
 */
export function askRecentFilesEarly(): void {
  early = libraryRecent();
  early.catch(() => undefined);
}

/** The recent list, loaded now and whenever `reloadKey` changes; null until it arrives. */
export function useRecentFiles(reloadKey: unknown): { files: RecentFile[] | null; reload(): void } {
  const [files, setFiles] = useState<RecentFile[] | null>(null);
  const request = useRef(0);
  const reload = useCallback(() => {
    const id = ++request.current;
    const asked = early ?? libraryRecent();
    early = null;
    asked.then(
      (list) => id === request.current && setFiles(Array.isArray(list) ? list : []),
      () => id === request.current && setFiles([]),
    );
  }, []);
  useEffect(() => {
    reload();
    return () => {
      request.current += 1;
    };
  }, [reload, reloadKey]);
  return { files, reload };
}
