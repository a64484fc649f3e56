import { FileText, X } from "lucide-react";
import type { RecentFile } from "../client/types";
import { useI18n } from "../i18n";
import { dirName } from "../util/paths";

/** One recent file. Its name and path come from the file system: shown only as text. */
export function RecentRow({ file, onOpen, onRemove }: { file: RecentFile; onOpen(): void; onRemove(): void }) {
  const { t, tCount, intl } = useI18n();
  const opened = new Intl.DateTimeFormat(intl, { dateStyle: "medium", timeStyle: "short" }).format(new Date(file.openedAt * 1000));
  return (
    <li className={`recent-row${file.exists ? "" : " recent-row-missing"}`}>
      <button type="button" className="recent-open" disabled={!file.exists} title={file.path} onClick={onOpen}>
        <FileText size={20} strokeWidth={1.75} aria-hidden="true" className="recent-icon" />
        <span className="recent-text">
          <span className="recent-name">{file.name}</span>
          <span className="recent-folder">{file.exists ? dirName(file.path) : t("home.missing")}</span>
        </span>
        <span className="recent-meta">
          <span>{file.pageCount > 0 ? tCount("home.pages", file.pageCount) : ""}</span>
          <span>{opened}</span>
        </span>
      </button>
      <button type="button" className="recent-remove icon-btn" aria-label={t("home.remove")} title={t("home.remove")} onClick={onRemove}>
        <X size={16} strokeWidth={1.75} aria-hidden="true" />
      </button>
    </li>
  );
}
