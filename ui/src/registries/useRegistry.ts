import { useSyncExternalStore } from "react";
import type { Registry, RegistryEntry } from "./createRegistry";

/** The registry's sorted list; the component re-renders when it changes. */
export function useRegistry<E extends RegistryEntry>(registry: Registry<E>): readonly E[] {
  return useSyncExternalStore(registry.subscribe, registry.list, registry.list);
}
