// The one check every way out of the program runs first, closing the window
// as much as restarting into an update: each changed document is asked
// about (Cancel keeps the program running), then the running background jobs
// are cancelled and their own clean-up waited for (an export's cancel
// removes the files it wrote), so that nothing is cut off half-written.
import { anyJobRunning, cancelAllJobs } from "../tools/jobRunner";
import { useDocumentStore } from "./documentStore";

/** Whether leaving now would lose or cut off anything: a changed document or a running job. */
export function leavingNeedsCare(): boolean {
  return useDocumentStore.getState().tabs.some((tab) => tab.doc.dirty) || anyJobRunning();
}

/** True once the program may end; false when the person chose to stay. */
export async function readyToLeave(): Promise<boolean> {
  if (!(await useDocumentStore.getState().confirmQuit())) return false;
  await cancelAllJobs();
  return true;
}
