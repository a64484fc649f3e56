// A registry of entries sorted by order, then id. The list object is
// replaced on every change and stays the same between changes, so components
// can use it directly as an external store's snapshot.

export interface RegistryEntry {
  id: string;
  order: number;
}

export interface Registry<E extends RegistryEntry> {
  register(entry: E): () => void;
  list(): readonly E[];
  get(id: string): E | undefined;
  subscribe(listener: () => void): () => void;
}

export function createRegistry<E extends RegistryEntry>(): Registry<E> {
  let entries: readonly E[] = [];
  const listeners = new Set<() => void>();
  const notify = () => {
    for (const listener of [...listeners]) listener();
  };

  return {
    register(entry) {
      const next = entries.filter((existing) => existing.id !== entry.id);
      next.push(entry);
      next.sort((a, b) => a.order - b.order || a.id.localeCompare(b.id));
      entries = next;
      notify();
      return () => {
        if (!entries.includes(entry)) return;
        entries = entries.filter((existing) => existing !== entry);
        notify();
      };
    },
    list: () => entries,
    get: (id) => entries.find((entry) => entry.id === id),
    subscribe(listener) {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
  };
}
