import { useEffect } from "react";
import { WindowChrome } from "../theme/WindowChrome";
import { install, startPeriodicCheck, useUpdateStore } from "./updateStore";

/** The window chrome with its restart control for a downloaded update; starts the periodic check. */
export function UpdaterChrome() {
  const ready = useUpdateStore((s) => s.phase === "ready");
  useEffect(() => startPeriodicCheck(), []);
  return <WindowChrome updateReady={ready} onRestart={() => void install()} />;
}
