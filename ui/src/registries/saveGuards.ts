// Checks that run before a save; any one of them can veto it.

export type SaveGuard = (tabKey: string) => Promise<boolean>;

const guards: SaveGuard[] = [];

export function addSaveGuard(check: SaveGuard): () => void {
  guards.push(check);
  return () => {
    const at = guards.indexOf(check);
    if (at >= 0) guards.splice(at, 1);
  };
}

/** Runs the guards in the order added; false at the first veto. */
export async function runSaveGuards(tabKey: string): Promise<boolean> {
  for (const check of [...guards]) {
    if (!(await check(tabKey))) return false;
  }
  return true;
}
