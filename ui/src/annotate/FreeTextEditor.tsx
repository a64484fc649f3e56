// The free-text box typed in place on the page: a text area over the
// annotation's rect that grows with its text and commits once, on blur or
// Ctrl/Cmd+Enter, or when its page leaves the screen; Escape closes it
// without change.
import { useLayoutEffect, useRef } from "react";
import { rectStyle } from "../tools/pageGeometry";
import { toolStyle } from "./annotateStyles";
import { addAnnotation, updateAnnotation, useAnnotateStore, type FreeTextDraft } from "./annotateStore";
import { freeTextCommit } from "./gestures";

export function FreeTextEditor({ draft, size, cssScale }: { draft: FreeTextDraft; size: [number, number]; cssScale: number }) {
  const ref = useRef<HTMLTextAreaElement>(null);
  const done = useRef(false);
  // What was typed, kept outside the element: a page scrolled away removes it without a blur.
  const typed = useRef({ text: draft.text, height: 0 });
  const mounted = useRef(false);
  const style = toolStyle(useAnnotateStore.getState().styles, "freetext");
  const fontSize = draft.fontSize ?? style.fontSize;
  const color = draft.color ?? style.color;

  const grow = () => {
    const area = ref.current;
    if (!area) return;
    area.style.height = "auto";
    area.style.height = `${Math.max(draft.rect.h * cssScale, area.scrollHeight)}px`;
    typed.current = { text: area.value, height: area.scrollHeight };
  };

  useLayoutEffect(() => {
    const area = ref.current;
    if (!area) return;
    mounted.current = true;
    area.focus({ preventScroll: true });
    area.select();
    grow();
    return () => {
      // Committed once the box is really gone (a development remount brings it straight back).
      mounted.current = false;
      queueMicrotask(() => {
        if (!mounted.current) commit();
      });
    };
    // Opened once per box.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);

  const close = () => {
    done.current = true;
    if (useAnnotateStore.getState().draft === draft) useAnnotateStore.setState({ draft: null });
  };

  const commit = () => {
    if (done.current) return;
    const area = ref.current;
    const text = area?.value ?? typed.current.text;
    const contentHeight = area?.scrollHeight ?? typed.current.height;
    close();
    const result = freeTextCommit({
      rect: draft.rect,
      before: draft.id === undefined ? null : draft.text,
      text,
      contentHeight,
      cssScale,
      size,
      style,
    });
    if (!result) return;
    if ("update" in result && draft.id !== undefined) void updateAnnotation(draft.tabKey, draft.id, result.update);
    else if ("add" in result) void addAnnotation(draft.tabKey, draft.page, result.add);
  };

  return (
    <textarea
      ref={ref}
      className="pdf-annot-freetext"
      data-freetext-editor=""
      defaultValue={draft.text}
      style={{
        ...rectStyle(draft.rect, cssScale),
        height: undefined,
        minHeight: draft.rect.h * cssScale,
        fontSize: fontSize * cssScale,
        lineHeight: 1.2,
        color,
      }}
      onPointerDown={(event) => event.stopPropagation()}
      onInput={grow}
      onBlur={commit}
      onKeyDown={(event) => {
        if (event.key === "Enter" && (event.ctrlKey || event.metaKey)) {
          event.preventDefault();
          commit();
        } else if (event.key === "Escape") {
          event.preventDefault();
          event.stopPropagation();
          close();
        }
      }}
    />
  );
}
