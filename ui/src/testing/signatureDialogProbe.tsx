// Under WebDriver: shows the signature dialog on its own, as the signing
// panel does, so that tests can draw, type or pick an image and read what
// the dialog handed back.
import { createRoot } from "react-dom/client";
import { LocaleProvider } from "../i18n";
import { SignatureDialog } from "../sign/SignatureDialog";
import type { SignatureInfo } from "../sign/signatureTypes";

export interface SignatureDialogProbe {
  /** Opens the dialog for a kind; `saved` then holds the list its save answered, `closed` whether it is gone. */
  open(kind: "signature" | "initials"): void;
  saved: SignatureInfo[] | null;
  closed: boolean;
}

export function signatureDialogProbe(): SignatureDialogProbe {
  const probe: SignatureDialogProbe = {
    saved: null,
    closed: true,
    open(kind) {
      const host = document.createElement("div");
      document.body.appendChild(host);
      const root = createRoot(host);
      probe.saved = null;
      probe.closed = false;
      const close = () => {
        root.unmount();
        host.remove();
        probe.closed = true;
      };
      root.render(
        <LocaleProvider>
          <SignatureDialog
            kind={kind}
            onClose={close}
            onSaved={(list) => {
              probe.saved = list;
              close();
            }}
          />
        </LocaleProvider>,
      );
    },
  };
  return probe;
}
