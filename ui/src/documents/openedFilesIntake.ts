// Files handed to the program from outside (start-up arguments, a second
// launch, the desktop) wait in the back end's queue: taken once at start and
// again on every "pdf://opened-files" event.
import { openedFilesTake } from "../client/commands";
import { onOpenedFiles } from "../client/events";

export type IntakeObserver = (reason: "start" | "event", outcome: { paths: string[] } | { error: unknown }) => void;

export async function startOpenedFilesIntake(
  openPaths: (paths: string[]) => unknown,
  observe?: IntakeObserver,
): Promise<void> {
  const take = async (reason: "start" | "event") => {
    try {
      const paths = await openedFilesTake();
      observe?.(reason, { paths });
      if (paths.length > 0) void openPaths(paths);
    } catch (error) {
      observe?.(reason, { error });
    }
  };
  await onOpenedFiles(() => void take("event"));
  await take("start");
}
