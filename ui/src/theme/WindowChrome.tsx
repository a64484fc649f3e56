// The window chrome: window buttons and the drag band for a window without
// a native frame (ours keeps its native frame, so they stay away), and the
// "Restart to update" pill on every system.
import { useEffect, useLayoutEffect, useRef, useState } from "react";
import { currentWindow } from "../client/shellOps";
import { inShell, isMac } from "../client/shellEnvironment";
import { shell } from "../client/bridge";
import { chromeTextsFor } from "./chromeTexts";
import { installDragBand } from "./dragBand";
import { CHROME_STYLE } from "./chromeStyle";

function usePageLang(): string {
  const [lang, setLang] = useState(() => document.documentElement.lang || "en");
  useEffect(() => {
    const observer = new MutationObserver(() => setLang(document.documentElement.lang || "en"));
    observer.observe(document.documentElement, { attributes: true, attributeFilter: ["lang"] });
    return () => observer.disconnect();
  }, []);
  return lang;
}

/** Whether the window draws its own frame; asked once (a failure counts as framed). */
function useNativeFrame(enabled: boolean): boolean {
  const [framed, setFramed] = useState(true);
  useEffect(() => {
    if (!enabled) return;
    let live = true;
    shell("plugin:window|is_decorated").then(
      (value) => live && setFramed(value !== false),
      () => undefined,
    );
    return () => {
      live = false;
    };
  }, [enabled]);
  return framed;
}

export function WindowChrome({ updateReady, onRestart }: { updateReady: boolean; onRestart?: () => void }) {
  const shellPresent = inShell();
  const mac = isMac();
  const framed = useNativeFrame(shellPresent && !mac);
  const ownButtons = shellPresent && !mac && !framed;
  const texts = chromeTextsFor(usePageLang());
  const [maximized, setMaximized] = useState(false);
  const [fullscreen, setFullscreen] = useState(false);
  const ref = useRef<HTMLDivElement>(null);

  useEffect(() => {
    if (!shellPresent) return;
    const refresh = () => {
      currentWindow.isMaximized().then((v) => setMaximized(Boolean(v)), () => undefined);
      currentWindow.isFullscreen().then((v) => setFullscreen(Boolean(v)), () => undefined);
    };
    refresh();
    window.addEventListener("resize", refresh);
    return () => window.removeEventListener("resize", refresh);
  }, [shellPresent]);

  useEffect(() => {
    if (!ownButtons || fullscreen) return;
    return installDragBand({
      startDragging: () => void currentWindow.startDragging().catch(() => undefined),
      toggleMaximize: () => void currentWindow.toggleMaximize().catch(() => undefined),
    });
  }, [ownButtons, fullscreen]);

  const hidden = !shellPresent || fullscreen;
  const pill = updateReady && onRestart !== undefined;
  const visible = !hidden && (ownButtons || pill);

  useLayoutEffect(() => {
    const width = visible && ref.current ? ref.current.offsetWidth : 0;
    document.documentElement.style.setProperty("--chrome-right", `${width}px`);
  }, [visible, ownButtons, pill, texts.restartToUpdate]);

  if (!visible) return null;
  const ignore = () => undefined;
  return (
    <div className="wc" ref={ref} data-no-window-drag="">
      <style>{CHROME_STYLE}</style>
      {pill && (
        <button type="button" className="wc-pill" onClick={onRestart}>
          <span className="wc-pill-dot" />
          {texts.restartToUpdate}
        </button>
      )}
      {ownButtons && (
        <>
          <button type="button" className="wc-btn" aria-label={texts.minimize} title={texts.minimize}
            onClick={() => void currentWindow.minimize().catch(ignore)}>
            <svg width="10" height="10" viewBox="0 0 10 10" aria-hidden="true"><path d="M0 5.5h10" stroke="currentColor" /></svg>
          </button>
          <button type="button" className="wc-btn" aria-label={maximized ? texts.restore : texts.maximize}
            title={maximized ? texts.restore : texts.maximize}
            onClick={() => void currentWindow.toggleMaximize().catch(ignore)}>
            {maximized ? (
              <svg width="10" height="10" viewBox="0 0 10 10" aria-hidden="true" fill="none" stroke="currentColor">
                <rect x="0.5" y="2.5" width="7" height="7" /><path d="M2.5 2.5v-2h7v7h-2" />
              </svg>
            ) : (
              <svg width="10" height="10" viewBox="0 0 10 10" aria-hidden="true" fill="none" stroke="currentColor">
                <rect x="0.5" y="0.5" width="9" height="9" />
              </svg>
            )}
          </button>
          <button type="button" className="wc-btn wc-close" aria-label={texts.close} title={texts.close}
            onClick={() => void currentWindow.close().catch(ignore)}>
            <svg width="10" height="10" viewBox="0 0 10 10" aria-hidden="true" stroke="currentColor"><path d="M0 0l10 10M10 0L0 10" /></svg>
          </button>
        </>
      )}
    </div>
  );
}
