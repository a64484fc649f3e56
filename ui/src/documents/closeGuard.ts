// Closing the window runs the leaving check first when there is anything to
// take care of: changed documents or running jobs.
import { currentWindow } from "../client/shellOps";
import { inShell } from "../client/shellEnvironment";
import { leavingNeedsCare, readyToLeave } from "./leaving";

export function installCloseGuard(): () => void {
  if (!inShell()) return () => undefined;
  const stop = currentWindow.onCloseRequested(async (event) => {
    if (!leavingNeedsCare()) return;
    event.preventDefault();
    if (await readyToLeave()) await currentWindow.destroy().catch(() => undefined);
  });
  return () => void stop.then((unlisten) => unlisten()).catch(() => undefined);
}
