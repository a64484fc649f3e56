import { useCallback, useEffect, useRef, useState } from "react";
import { libraryRecent } from "../client/commands";
import type { RecentFile } from "../client/types";

/** The recent list, loaded now and whenever `reloadKey` changes; null until it arrives. */
export function useRecentFiles(reloadKey: unknown): { files: RecentFile[] | null; reload(): void } {
  const [files, setFiles] = useState<RecentFile[] | null>(null);
  const request = useRef(0);
  const reload = useCallback(() => {
    const id = ++request.current;
    libraryRecent().then(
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
