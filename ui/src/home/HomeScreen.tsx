import { Settings } from "lucide-react";
import { libraryClearRecent, libraryForget } from "../client/commands";
import { Button } from "../controls/Button";
import { EmptyState, EmptyStateAction } from "../controls/EmptyState";
import { IconButton } from "../controls/IconButton";
import { imagesToPdf } from "../convert/imagesToPdf";
import { cancelPanelJob, IMAGES_JOB_KEY, usePanelJob } from "../convert/panelJobs";
import { JobProgress } from "../controls/JobProgress";
import { useDocumentStore } from "../documents/documentStore";
import { useI18n } from "../i18n";
import { RecentRow } from "./RecentRow";
import { useRecentFiles } from "./useRecentFiles";

/** Shown while no document is open: the recent files and the open button. */
export function HomeScreen({ onSettings }: { onSettings(): void }) {
  const { t } = useI18n();
  const tabCount = useDocumentStore((s) => s.tabs.length);
  const { files, reload } = useRecentFiles(tabCount);
  const { openWithDialog, openPaths } = useDocumentStore.getState();
  const imagesJob = usePanelJob(IMAGES_JOB_KEY);
  const imagesProgress = imagesJob && (
    <div className="home-job">
      <JobProgress job={imagesJob} onCancel={() => cancelPanelJob(IMAGES_JOB_KEY)} />
    </div>
  );
  const settings = <IconButton icon={Settings} label={t("toolbar.settings")} onClick={onSettings} />;

  if (files === null) return <div className="home home-loading" data-home="loading" />;

  if (files.length === 0) {
    return (
      <div className="home home-empty" data-home="empty">
        <div className="home-corner">{settings}</div>
        <EmptyState
          scene="files"
          size="md"
          align="center"
          title={t("home.emptyTitle")}
          action={
            <>
              <EmptyStateAction onClick={() => void openWithDialog()}>{t("home.open")}</EmptyStateAction>
              <EmptyStateAction onClick={() => void imagesToPdf()} disabled={imagesJob !== null}>
                {t("convert.imagesToPdf")}
              </EmptyStateAction>
            </>
          }
        />
        {imagesProgress}
      </div>
    );
  }

  return (
    <div className="home scroll-thin" data-home="recent">
      <div className="home-column">
        <header className="home-header">
          <img src="/icon.svg" width={32} height={32} alt="" className="home-icon" onError={(e) => (e.currentTarget.style.visibility = "hidden")} />
          <h1 className="home-title">{t("app.name")}</h1>
          <div className="home-actions">
            {settings}
            <Button busy={imagesJob !== null} onClick={() => void imagesToPdf()}>
              {t("convert.imagesToPdf")}
            </Button>
            <Button variant="primary" onClick={() => void openWithDialog()}>
              {t("home.open")}
            </Button>
          </div>
        </header>
        {imagesProgress}
        <section className="home-recent">
          <div className="home-recent-head">
            <h2>{t("home.recent")}</h2>
            <Button onClick={() => void libraryClearRecent().catch(() => undefined).then(reload)}>{t("home.clearRecent")}</Button>
          </div>
          <ul className="recent-list">
            {files.map((file) => (
              <RecentRow
                key={file.path}
                file={file}
                onOpen={() => void openPaths([file.path])}
                onRemove={() => void libraryForget(file.path).catch(() => undefined).then(reload)}
              />
            ))}
          </ul>
        </section>
      </div>
    </div>
  );
}
