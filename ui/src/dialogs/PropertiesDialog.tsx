import { useEffect, useState } from "react";
import { pdfInfo } from "../client/commands";
import type { DocumentInfo } from "../client/types";
import { Button } from "../controls/Button";
import { Dialog } from "../controls/Dialog";
import { Spinner } from "../controls/Spinner";
import { useDocumentStore } from "../documents/documentStore";
import { useI18n } from "../i18n";
import { formatBytes } from "../util/formatBytes";
import { formatPageSize, parsePdfDate } from "./documentInfo";

/** The document's file, page and Info facts. */
export function PropertiesDialog({ tabKey, onClose }: { tabKey: string; onClose(): void }) {
  const { t, intl } = useI18n();
  const doc = useDocumentStore((s) => s.tabs.find((x) => x.key === tabKey)?.doc);
  const [info, setInfo] = useState<DocumentInfo | null>(null);
  const id = doc?.id;
  const revision = doc?.revision;
  useEffect(() => {
    if (id === undefined) return;
    let live = true;
    pdfInfo(id).then((value) => live && setInfo(value), () => undefined);
    return () => {
      live = false;
    };
  }, [id, revision]);
  const date = (text: string | null) => {
    if (!text) return null;
    const parsed = parsePdfDate(text);
    return parsed
      ? new Intl.DateTimeFormat(intl, { dateStyle: "medium", timeStyle: "short" }).format(parsed)
      : text;
  };
  const rows: [string, string | null | undefined][] = info
    ? [
        ["properties.file", doc?.name],
        ["properties.location", info.path],
        ["properties.size", formatBytes(info.fileSize, intl)],
        ["properties.pages", String(info.pageCount)],
        ["properties.pageSize", info.pageSize ? formatPageSize(info.pageSize) : null],
        ["properties.version", info.version],
        ["properties.title", info.title],
        ["properties.author", info.author],
        ["properties.subject", info.subject],
        ["properties.keywords", info.keywords],
        ["properties.creator", info.creator],
        ["properties.producer", info.producer],
        ["properties.created", date(info.created)],
        ["properties.modified", date(info.modified)],
        ["properties.encrypted", t(info.encrypted ? "common.yes" : "common.no")],
        ["properties.forms", t(info.hasForm ? "common.yes" : "common.no")],
      ]
    : [];
  return (
    <Dialog title={t("properties.title_dialog")} onClose={onClose} width={520} footer={<Button onClick={onClose}>{t("common.close")}</Button>}>
      {info === null ? (
        <Spinner />
      ) : (
        <dl className="props-list">
          {rows
            .filter(([, value]) => value !== null && value !== undefined && value !== "")
            .map(([key, value]) => (
              <div className="field-row" key={key} data-prop={key}>
                <dt>{t(key)}</dt>
                <dd className="props-value">{value}</dd>
              </div>
            ))}
        </dl>
      )}
    </Dialog>
  );
}
