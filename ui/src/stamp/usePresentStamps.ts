import { useEffect, useState } from "react";
import { pdfStampList } from "../client/commands";
import type { DocumentState, StampKind } from "../client/types";

/**
 * The stamp kinds the document holds, asked again whenever its id or revision
 * changes (every stamp, removal, undo and redo), so that nothing read for an
 * earlier revision is ever shown. Empty while the answer is on its way; a
 * failed answer counts as none present.
 */
export function usePresentStamps(doc: DocumentState | null): readonly StampKind[] {
  const current = doc ? `${doc.id}:${doc.revision}` : "";
  const [answer, setAnswer] = useState<{ of: string; kinds: readonly StampKind[] } | null>(null);
  useEffect(() => {
    if (!doc) return;
    let live = true;
    const settle = (kinds: readonly StampKind[]) => live && setAnswer({ of: current, kinds });
    pdfStampList(doc.id).then(settle, () => settle([]));
    return () => {
      live = false;
    };
  }, [current]);
  return answer && answer.of === current ? answer.kinds : NONE;
}

const NONE: readonly StampKind[] = [];
