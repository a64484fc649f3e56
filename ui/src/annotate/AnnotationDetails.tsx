// The selected annotation: its kind, its look, its comment, author and date,
// and the delete button.
import { useEffect, useRef, useState } from "react";
import type { AnnotationInfo } from "../client/types";
import { Button } from "../controls/Button";
import { useI18n } from "../i18n";
import { parsePdfDate, type ToolStyle } from "./annotateStyles";
import { deleteSelectedAnnotation, updateAnnotation, useAnnotateStore } from "./annotateStore";
import { StyleEditor } from "./StyleEditor";

/** The change a style choice sends: only that field; choosing no fill sends an empty fill. */
export function styleChangeSpec(change: Partial<ToolStyle>) {
  const { fill, ...rest } = change;
  return "fill" in change ? { ...rest, fill: fill ?? "" } : rest;
}

export function AnnotationDetails({ tabKey, info }: { tabKey: string; info: AnnotationInfo }) {
  const { t, intl } = useI18n();
  const busy = useAnnotateStore((s) => s.busy);
  const modified = parsePdfDate(info.modified);
  return (
    <section className="tool-form-section" data-annot-details={info.id}>
      <h3 className="annot-heading">{t(`annotate.kind.${info.kind}`)}</h3>
      {info.editable && (
        <StyleEditor
          kind={info.kind}
          opacityOnly={info.kind === "stamp" && info.image}
          value={{
            color: info.color,
            fill: info.fill,
            width: info.width,
            opacity: info.opacity,
            fontSize: info.fontSize ?? 14,
          }}
          onChange={(change) => void updateAnnotation(tabKey, info.id, styleChangeSpec(change))}
        />
      )}
      {info.editable ? (
        <CommentBox key={info.id} tabKey={tabKey} info={info} />
      ) : (
        info.contents && <p className="annot-comment">{info.contents}</p>
      )}
      {info.author && (
        <p className="annot-meta">
          <span>{t("annotate.author")}</span> {info.author}
        </p>
      )}
      {modified && (
        <p className="annot-meta">
          <span>{t("annotate.modified")}</span>{" "}
          {new Intl.DateTimeFormat(intl, { dateStyle: "medium", timeStyle: "short" }).format(modified)}
        </p>
      )}
      <div className="tool-form-actions">
        <Button variant="danger" disabled={!info.id || busy} onClick={() => void deleteSelectedAnnotation(tabKey)}>
          {t("annotate.delete")}
        </Button>
      </div>
    </section>
  );
}

/** The comment: sent on blur or Ctrl/Cmd+Enter when it changed; takes the focus when asked to. */
function CommentBox({ tabKey, info }: { tabKey: string; info: AnnotationInfo }) {
  const { t } = useI18n();
  const [text, setText] = useState(info.contents ?? "");
  const ref = useRef<HTMLTextAreaElement>(null);
  const sent = useRef(info.contents ?? "");
  const focusContents = useAnnotateStore((s) => s.focusContents);
  useEffect(() => {
    if (Date.now() - focusContents < 2000) ref.current?.focus();
  }, [focusContents]);
  const commit = () => {
    if (text === sent.current) return;
    sent.current = text;
    void updateAnnotation(tabKey, info.id, { contents: text });
  };
  return (
    <label className="annot-contents">
      <span className="tool-form-label">{t("annotate.contents")}</span>
      <textarea
        ref={ref}
        rows={3}
        className="text-field"
        data-annot-contents=""
        value={text}
        onChange={(event) => setText(event.target.value)}
        onBlur={commit}
        onKeyDown={(event) => {
          if (event.key === "Enter" && (event.ctrlKey || event.metaKey)) {
            event.preventDefault();
            commit();
          }
        }}
      />
    </label>
  );
}
