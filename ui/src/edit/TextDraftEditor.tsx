import { useEffect, useRef, useState, type KeyboardEvent } from "react";
import type { DocumentId } from "../client/types";
import type { FontFamily } from "../controls/fontChoices";
import { useI18n } from "../i18n";
import { commitDraft } from "./editActions";
import { useEditStore, type TextDraft } from "./editStore";
import { draftBox, LINE_HEIGHT } from "./textDraft";

const FONT_CSS: Record<FontFamily, string> = { sans: "system-ui, sans-serif", serif: "serif", mono: "monospace" };

/**
 * The text box typed into on the page: no wrapping, growing with its text.
 * Ctrl or Cmd+Enter and losing the focus commit it once; Escape closes it
 * without committing. Its keys never reach the window's shortcuts.
 */
export function TextDraftEditor({ doc, draft, cssScale }: { doc: DocumentId; draft: TextDraft; cssScale: number }) {
  const { t } = useI18n();
  const newSize = useEditStore((s) => s.size);
  const newColor = useEditStore((s) => s.color);
  const newFont = useEditStore((s) => s.font);
  const [text, setText] = useState(draft.text);
  const ref = useRef<HTMLTextAreaElement>(null);
  const done = useRef(false);

  useEffect(() => {
    ref.current?.focus();
    const end = ref.current?.value.length ?? 0;
    ref.current?.setSelectionRange(end, end);
  }, []);

  const commit = () => {
    if (done.current) return;
    done.current = true;
    void commitDraft(doc, draft, ref.current?.value ?? text);
  };
  const onKeyDown = (event: KeyboardEvent<HTMLTextAreaElement>) => {
    event.stopPropagation();
    if (event.key === "Escape") {
      event.preventDefault();
      done.current = true;
      if (useEditStore.getState().draft === draft) useEditStore.setState({ draft: null });
    } else if (event.key === "Enter" && (event.ctrlKey || event.metaKey)) {
      event.preventDefault();
      commit();
    }
  };

  const fontSize = draft.fontSize && draft.fontSize > 0 ? draft.fontSize : newSize;
  const box = draftBox(draft, text, fontSize, cssScale);
  return (
    <textarea
      ref={ref}
      className="pdf-edit-draft"
      aria-label={t("edit.textBox")}
      wrap="off"
      spellCheck={false}
      value={text}
      onChange={(event) => setText(event.target.value)}
      onKeyDown={onKeyDown}
      onBlur={commit}
      onPointerDown={(event) => event.stopPropagation()}
      style={{
        left: box.left,
        top: box.top,
        width: `calc(${box.columns}ch + 10px)`,
        minWidth: box.minWidth,
        height: box.height,
        fontSize: box.fontSize,
        lineHeight: LINE_HEIGHT,
        color: draft.color ?? newColor,
        // New text shows in its family; an existing object's own font is not known here.
        fontFamily: draft.index === undefined ? FONT_CSS[newFont] : undefined,
      }}
    />
  );
}
