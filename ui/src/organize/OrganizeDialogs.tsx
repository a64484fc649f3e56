// The organiser's dialogs: split, merge, crop, page size and blank page.
import { ArrowDown, ArrowUp, X } from "lucide-react";
import { useState } from "react";
import { pdfClose, pdfMergeFiles, pdfPagesCrop, pdfPagesInsertBlank, pdfPagesResize, pdfPagesSplit } from "../client/commands";
import { openDialog, saveDialog } from "../client/shellOps";
import type { DocumentTab } from "../documents/documentStore";
import { showToast, useDocumentStore, withPdfExtension } from "../documents/documentStore";
import { Button, Dialog, FieldRow, IconButton, NumberField, SelectMenu } from "../controls";
import { useI18n } from "../i18n";
import { runEditCommand, showEditError } from "../tools/errorTexts";
import { baseName } from "../util/paths";
import {
  PAPER_IDS,
  PAPER_SIZES,
  blankPageSize,
  mmToPoints,
  paperSize,
  type Orientation,
  type PaperId,
} from "./organizeMaths";

const PDF_FILTER = [{ name: "PDF", extensions: ["pdf"] }];

interface DialogProps {
  tab: DocumentTab;
  targets: number[];
  onClose(): void;
}

function Footer({ busy, disabled, label, onConfirm, onClose }: {
  busy: boolean;
  disabled?: boolean;
  label: string;
  onConfirm(): void;
  onClose(): void;
}) {
  const { t } = useI18n();
  return (
    <>
      <Button onClick={onClose}>{t("common.cancel")}</Button>
      <Button variant="primary" busy={busy} disabled={disabled} onClick={onConfirm}>
        {label}
      </Button>
    </>
  );
}

/** Runs an async step with a busy flag; the flag goes down however it ends. */
function useBusy(): [boolean, (work: () => Promise<void>) => Promise<void>] {
  const [busy, setBusy] = useState(false);
  return [
    busy,
    async (work) => {
      setBusy(true);
      try {
        await work();
      } finally {
        setBusy(false);
      }
    },
  ];
}

type SplitBy = "every" | "ranges" | "bookmarks";

export function SplitDialog({ tab, onClose }: DialogProps) {
  const { t, tCount } = useI18n();
  const [by, setBy] = useState<SplitBy>("every");
  const [perFile, setPerFile] = useState(1);
  const [ranges, setRanges] = useState("");
  const [busy, run] = useBusy();
  const count = Math.max(1, tab.doc.pageCount);

  const confirm = () =>
    run(async () => {
      const [dir] = await openDialog({ directory: true });
      if (!dir) return;
      const mode =
        by === "every"
          ? ({ mode: "every", pages: Math.max(1, Math.round(perFile)) } as const)
          : by === "ranges"
            ? ({ mode: "ranges", ranges } as const)
            : ({ mode: "bookmarks" } as const);
      try {
        const written = await pdfPagesSplit(tab.doc.id, mode, dir);
        showToast(written.length === 1 ? "organize.splitDone_one" : "organize.splitDone_other", { count: written.length });
        onClose();
      } catch (error) {
        showEditError(error);
      }
    });

  return (
    <Dialog
      title={t("organize.split")}
      onClose={onClose}
      footer={
        <Footer
          busy={busy}
          disabled={by === "ranges" && ranges.trim() === ""}
          label={t("organize.splitConfirm")}
          onConfirm={() => void confirm()}
          onClose={onClose}
        />
      }
    >
      <div className="tool-form organize-dialog" data-organize-dialog="split">
        <FieldRow label={t("organize.splitBy")}>
          <SelectMenu<SplitBy>
            label={t("organize.splitBy")}
            value={by}
            onChange={setBy}
            choices={[
              { value: "every", label: t("organize.splitEvery") },
              { value: "ranges", label: t("organize.splitRanges") },
              { value: "bookmarks", label: t("organize.splitBookmarks") },
            ]}
          />
        </FieldRow>
        {by === "every" && (
          <FieldRow label={t("organize.pagesPerFile")}>
            <NumberField
              label={t("organize.pagesPerFile")}
              value={perFile}
              min={1}
              max={count}
              onChange={(value) => setPerFile(Math.max(1, Math.round(value)))}
            />
          </FieldRow>
        )}
        {by === "ranges" && (
          <input
            className="text-field"
            aria-label={t("organize.splitRanges")}
            placeholder="1-3, 4-8, 9"
            value={ranges}
            autoFocus
            onChange={(event) => setRanges(event.target.value)}
          />
        )}
        <p className="organize-dialog-note">{tCount("home.pages", tab.doc.pageCount)}</p>
      </div>
    </Dialog>
  );
}

export function MergeDialog({ tab, onClose }: DialogProps) {
  const { t } = useI18n();
  const [paths, setPaths] = useState<string[]>(tab.doc.path ? [tab.doc.path] : []);
  const [busy, run] = useBusy();

  const move = (index: number, by: -1 | 1) =>
    setPaths((list) => {
      const next = [...list];
      [next[index], next[index + by]] = [next[index + by], next[index]];
      return next;
    });
  const addFiles = async () => {
    const chosen = await openDialog({ multiple: true, filters: PDF_FILTER });
    if (chosen.length > 0) setPaths((list) => [...list, ...chosen]);
  };
  const confirm = () =>
    run(async () => {
      const chosen = await saveDialog({ defaultPath: "Merged.pdf", filters: PDF_FILTER });
      if (chosen === null) return;
      const path = withPdfExtension(chosen);
      try {
        const merged = await pdfMergeFiles(paths, path);
        // The back end opened the result; it comes back as a tab of its own, the ordinary way.
        await pdfClose(merged.id).catch(() => undefined);
        onClose();
        await useDocumentStore.getState().openPaths([path]);
      } catch (error) {
        showEditError(error);
      }
    });

  return (
    <Dialog
      title={t("organize.merge")}
      width={480}
      onClose={onClose}
      footer={
        <Footer
          busy={busy}
          disabled={paths.length < 2}
          label={t("organize.mergeConfirm")}
          onConfirm={() => void confirm()}
          onClose={onClose}
        />
      }
    >
      <div className="tool-form organize-dialog" data-organize-dialog="merge">
        <ol className="merge-list">
          {paths.map((path, index) => (
            <li key={`${index}:${path}`} className="merge-row">
              <span className="merge-index">{index + 1}</span>
              <span className="merge-name" title={path}>
                {baseName(path)}
              </span>
              <IconButton icon={ArrowUp} label={t("organize.moveUp")} disabled={index === 0} onClick={() => move(index, -1)} />
              <IconButton
                icon={ArrowDown}
                label={t("organize.moveDown")}
                disabled={index === paths.length - 1}
                onClick={() => move(index, 1)}
              />
              <IconButton
                icon={X}
                label={t("organize.removeFile")}
                onClick={() => setPaths((list) => list.filter((_, i) => i !== index))}
              />
            </li>
          ))}
        </ol>
        <div className="tool-form-actions">
          <Button onClick={() => void addFiles()}>{t("organize.addFiles")}</Button>
        </div>
      </div>
    </Dialog>
  );
}

const MARGIN_SIDES = ["top", "right", "bottom", "left"] as const;

export function CropDialog({ tab, targets, onClose }: DialogProps) {
  const { t } = useI18n();
  const [margins, setMargins] = useState({ top: 10, right: 10, bottom: 10, left: 10 });
  const [busy, run] = useBusy();
  const apply = () =>
    run(async () => {
      const points = {
        top: mmToPoints(margins.top),
        right: mmToPoints(margins.right),
        bottom: mmToPoints(margins.bottom),
        left: mmToPoints(margins.left),
      };
      if (await runEditCommand(() => pdfPagesCrop(tab.doc.id, targets, points))) onClose();
    });
  return (
    <Dialog
      title={t("organize.crop")}
      onClose={onClose}
      footer={<Footer busy={busy} label={t("organize.apply")} onConfirm={() => void apply()} onClose={onClose} />}
    >
      <div className="tool-form organize-dialog" data-organize-dialog="crop">
        <FieldRow label={t("organize.pages")}>
          <span className="settings-value">{targets.length}</span>
        </FieldRow>
        {MARGIN_SIDES.map((side) => (
          <FieldRow key={side} label={t(`organize.margin.${side}`)}>
            <NumberField
              label={t(`organize.margin.${side}`)}
              value={margins[side]}
              min={0}
              max={500}
              suffix="mm"
              onChange={(value) => setMargins((m) => ({ ...m, [side]: value }))}
            />
          </FieldRow>
        ))}
      </div>
    </Dialog>
  );
}

function PaperFields<P extends string>({ paper, orientation, choices, onPaper, onOrientation }: {
  paper: P;
  orientation: Orientation;
  choices: { value: P; label: string }[];
  onPaper(paper: P): void;
  onOrientation(orientation: Orientation): void;
}) {
  const { t } = useI18n();
  return (
    <>
      <FieldRow label={t("organize.paper")}>
        <SelectMenu<P> label={t("organize.paper")} value={paper} onChange={onPaper} choices={choices} />
      </FieldRow>
      <FieldRow label={t("organize.orientation")}>
        <SelectMenu<Orientation>
          label={t("organize.orientation")}
          value={orientation}
          onChange={onOrientation}
          choices={[
            { value: "portrait", label: t("organize.portrait") },
            { value: "landscape", label: t("organize.landscape") },
          ]}
        />
      </FieldRow>
    </>
  );
}

const paperChoices = () => PAPER_IDS.map((id) => ({ value: id, label: PAPER_SIZES[id].label }));

export function PageSizeDialog({ tab, targets, onClose }: DialogProps) {
  const { t } = useI18n();
  const [paper, setPaper] = useState<PaperId>("a4");
  const [orientation, setOrientation] = useState<Orientation>("portrait");
  const [busy, run] = useBusy();
  const apply = () =>
    run(async () => {
      const [width, height] = paperSize(paper, orientation);
      if (await runEditCommand(() => pdfPagesResize(tab.doc.id, targets, width, height))) onClose();
    });
  return (
    <Dialog
      title={t("organize.resize")}
      onClose={onClose}
      footer={<Footer busy={busy} label={t("organize.apply")} onConfirm={() => void apply()} onClose={onClose} />}
    >
      <div className="tool-form organize-dialog" data-organize-dialog="resize">
        <FieldRow label={t("organize.pages")}>
          <span className="settings-value">{targets.length}</span>
        </FieldRow>
        <PaperFields<PaperId>
          paper={paper}
          orientation={orientation}
          choices={paperChoices()}
          onPaper={setPaper}
          onOrientation={setOrientation}
        />
      </div>
    </Dialog>
  );
}

export function BlankPageDialog({ tab, targets, at, onClose, onInserted }: DialogProps & {
  at: number;
  onInserted(page: number): void;
}) {
  const { t } = useI18n();
  const [paper, setPaper] = useState<PaperId | "same">("same");
  const [orientation, setOrientation] = useState<Orientation>("portrait");
  const [busy, run] = useBusy();
  const apply = () =>
    run(async () => {
      const [width, height] = blankPageSize(paper, orientation, tab.doc.pageSizes, targets[0] ?? 0);
      if (await runEditCommand(() => pdfPagesInsertBlank(tab.doc.id, at, width, height))) {
        onInserted(at);
        onClose();
      }
    });
  return (
    <Dialog
      title={t("organize.insertBlank")}
      onClose={onClose}
      footer={<Footer busy={busy} label={t("organize.apply")} onConfirm={() => void apply()} onClose={onClose} />}
    >
      <div className="tool-form organize-dialog" data-organize-dialog="blank">
        <PaperFields<PaperId | "same">
          paper={paper}
          orientation={orientation}
          choices={[{ value: "same", label: t("organize.sameSize") }, ...paperChoices()]}
          onPaper={setPaper}
          onOrientation={setOrientation}
        />
      </div>
    </Dialog>
  );
}
