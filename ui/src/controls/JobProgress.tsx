import { X } from "lucide-react";
import { useI18n } from "../i18n";
import { IconButton } from "./IconButton";

export interface JobProgressState {
  id: number | null;
  done: number;
  total: number;
  cancelling: boolean;
}

export function JobProgress({ job, onCancel }: { job: JobProgressState; onCancel(): void }) {
  const { t } = useI18n();
  const percent = job.total === 0 ? 0 : Math.round((job.done / job.total) * 100);
  return (
    <div className="job-progress">
      <div
        className="job-progress-bar"
        role="progressbar"
        aria-valuemin={0}
        aria-valuemax={job.total === 0 ? 1 : job.total}
        aria-valuenow={job.done}
      >
        <div className="job-progress-fill" style={{ width: `${percent}%` }} />
      </div>
      <span className="job-progress-text">{t("convert.progress", { done: job.done, total: job.total })}</span>
      <IconButton icon={X} label={t("common.cancel")} onClick={onCancel} busy={job.cancelling} disabled={job.id === null} />
    </div>
  );
}
