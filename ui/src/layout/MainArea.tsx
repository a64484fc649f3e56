import { FullViewRegistry, useRegistry, useViewStore } from "../registries";
import { Viewer } from "../viewer/Viewer";

/** The active tab's full view when one is shown, else the viewer. */
export function MainArea({ tabKey }: { tabKey: string }) {
  const viewId = useViewStore((s) => s.byTab[tabKey]);
  const views = useRegistry(FullViewRegistry);
  const view = views.find((v) => v.id === viewId);
  if (view) return <view.View key={tabKey} tabKey={tabKey} />;
  return <Viewer key={tabKey} tabKey={tabKey} />;
}
