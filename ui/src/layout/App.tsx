import { useEffect, useState } from "react";
import { Toast } from "../controls/Toast";
import { useActiveTab, useDocumentStore } from "../documents/documentStore";
import { HomeScreen } from "../home/HomeScreen";
import { PasswordDialog } from "../home/PasswordDialog";
import { SettingsDialog } from "../home/SettingsDialog";
import { useGlobalShortcuts } from "../shortcuts/globalShortcuts";
import { installPanelViewExclusion } from "./exclusivePanels";
import { MainArea } from "./MainArea";
import { TabStrip } from "./TabStrip";
import { ToolPanelHost } from "./ToolPanelHost";
import { installWindowTitle } from "./windowTitle";

/** The screen layout: the tabs, the active document or the home screen, the dialogs and the toast. */
export function App() {
  const active = useActiveTab();
  const hasTabs = useDocumentStore((s) => s.tabs.length > 0);
  const [dialog, setDialog] = useState<"settings" | null>(null);

  useGlobalShortcuts();
  useEffect(() => installPanelViewExclusion(), []);
  useEffect(() => installWindowTitle(), []);

  return (
    <div className="app">
      {hasTabs && <TabStrip />}
      {active ? (
        <div className="workspace">
          <MainArea tabKey={active.key} />
          <ToolPanelHost tabKey={active.key} />
        </div>
      ) : (
        <HomeScreen onSettings={() => setDialog("settings")} />
      )}
      {dialog === "settings" && <SettingsDialog onClose={() => setDialog(null)} />}
      <PasswordDialog />
      <Toast />
    </div>
  );
}
