// The dialog that makes a new signature or initials: drawn with the
// pointer, typed in a handwriting font, or taken from a PNG or JPEG image;
// saved to the back end's signature store.
import { useEffect, useRef, useState, type PointerEvent } from "react";
import { signaturesAdd } from "../client/commands";
import { Button } from "../controls/Button";
import { Dialog } from "../controls/Dialog";
import { showToast } from "../documents/documentStore";
import { useI18n } from "../i18n";
import { dataUrlBytes, MAX_IMAGE_PIXELS, MAX_SIGNATURE_PNG_BYTES, refuseImageFile } from "./imageFile";
import { SIGNATURE_FONTS, signatureFontFamily } from "./signatureFonts";
import { cropToInk, decodeImage, drawStrokes, imageSignature, typedSignature, type Stroke } from "./signatureImage";
import type { SignatureInfo } from "./signatureTypes";

type Method = "draw" | "type" | "image";
const METHODS: Method[] = ["draw", "type", "image"];
const PENS = [
  { color: "#1c1c1e", key: "sign.black" },
  { color: "#1d4ed8", key: "sign.blue" },
] as const;
const MAX_TYPED = 60;

export interface SignatureDialogProps {
  kind: "signature" | "initials";
  onClose(): void;
  onSaved(list: SignatureInfo[]): void;
}

function readDataUrl(file: File): Promise<string> {
  return new Promise((resolve, reject) => {
    const reader = new FileReader();
    reader.onload = () => resolve(String(reader.result));
    reader.onerror = () => reject(reader.error);
    reader.readAsDataURL(file);
  });
}

export function SignatureDialog({ kind, onClose, onSaved }: SignatureDialogProps) {
  const { t } = useI18n();
  const [method, setMethod] = useState<Method>("draw");
  const [color, setColor] = useState<string>(PENS[0].color);
  const [typed, setTyped] = useState("");
  const [font, setFont] = useState<string>(SIGNATURE_FONTS[0]);
  const [image, setImage] = useState<{ url: string; element: HTMLImageElement } | null>(null);
  const [strokes, setStrokes] = useState<Stroke[]>([]);
  const [saving, setSaving] = useState(false);
  const canvasRef = useRef<HTMLCanvasElement>(null);
  const fileRef = useRef<HTMLInputElement>(null);
  const drawing = useRef(false);

  // The strokes are drawn again whenever the canvas is shown or they or the pen change.
  useEffect(() => {
    if (method === "draw" && canvasRef.current) drawStrokes(canvasRef.current, strokes, color);
  }, [method, strokes, color]);

  const ratio = typeof window !== "undefined" && window.devicePixelRatio ? window.devicePixelRatio : 1;
  const pointAt = (event: PointerEvent<HTMLCanvasElement>): [number, number] => {
    const canvas = event.currentTarget;
    const box = canvas.getBoundingClientRect();
    return [
      ((event.clientX - box.left) / Math.max(1, box.width)) * canvas.width,
      ((event.clientY - box.top) / Math.max(1, box.height)) * canvas.height,
    ];
  };
  const onDown = (event: PointerEvent<HTMLCanvasElement>) => {
    if (event.button !== 0) return;
    event.preventDefault();
    event.currentTarget.setPointerCapture?.(event.pointerId);
    drawing.current = true;
    const point = pointAt(event);
    setStrokes((list) => [...list, [point]]);
  };
  const onMove = (event: PointerEvent<HTMLCanvasElement>) => {
    if (!drawing.current || event.buttons === 0) return;
    const point = pointAt(event);
    setStrokes((list) => [...list.slice(0, -1), [...list[list.length - 1], point]]);
  };
  const onUp = () => {
    drawing.current = false;
  };

  const pickImage = async (file: File | undefined) => {
    if (!file) return;
    const head = new Uint8Array(await file.slice(0, 8).arrayBuffer());
    const refusal = refuseImageFile(file.size, head);
    if (refusal) return showToast(refusal === "tooLarge" ? "sign.imageTooLarge" : "annotate.badImage");
    try {
      const url = await readDataUrl(file);
      const element = await decodeImage(url);
      if (element.naturalWidth === 0 || element.naturalHeight === 0) return showToast("annotate.badImage");
      if (element.naturalWidth * element.naturalHeight > MAX_IMAGE_PIXELS) return showToast("sign.imageTooLarge");
      setImage({ url, element });
    } catch {
      showToast("annotate.badImage");
    }
  };

  const ready =
    (method === "draw" && strokes.length > 0) ||
    (method === "type" && typed.trim() !== "") ||
    (method === "image" && image !== null);

  const save = async () => {
    if (!ready || saving) return;
    setSaving(true);
    try {
      let png: string | null = null;
      if (method === "draw") png = canvasRef.current ? cropToInk(canvasRef.current) : null;
      else if (method === "type") png = await typedSignature(typed, font, color);
      else if (image) png = imageSignature(image.element);
      if (!png) return;
      if (dataUrlBytes(png) > MAX_SIGNATURE_PNG_BYTES) return showToast("sign.imageTooLarge");
      let list: SignatureInfo[];
      try {
        list = await signaturesAdd(kind, png);
      } catch {
        return showToast("sign.saveFailed");
      }
      onSaved(list);
    } finally {
      setSaving(false);
    }
  };

  const placeholder = t(kind === "signature" ? "sign.name" : "sign.initials");
  return (
    <Dialog
      title={t(kind === "signature" ? "sign.addSignature" : "sign.addInitials")}
      onClose={onClose}
      width={560}
      footer={
        <>
          <Button onClick={onClose}>{t("common.cancel")}</Button>
          <Button variant="primary" busy={saving} disabled={!ready} onClick={() => void save()}>
            {t("sign.save")}
          </Button>
        </>
      }
    >
      <div className="sign-dialog" data-signature-dialog={kind}>
        <div className="sign-tabs" role="tablist" aria-label={t("sign.method")}>
          {METHODS.map((m) => (
            <button
              key={m}
              type="button"
              role="tab"
              className="sign-tab"
              aria-selected={method === m}
              data-method={m}
              onClick={() => setMethod(m)}
            >
              {t(`sign.${m}`)}
            </button>
          ))}
        </div>
        {method !== "image" && (
          <div className="sign-pens" role="radiogroup">
            {PENS.map((pen) => (
              <button
                key={pen.color}
                type="button"
                role="radio"
                className="sign-pen"
                aria-checked={color === pen.color}
                aria-label={t(pen.key)}
                title={t(pen.key)}
                style={{ background: pen.color }}
                onClick={() => setColor(pen.color)}
              />
            ))}
          </div>
        )}
        {method === "draw" && (
          <div className="sign-draw">
            <canvas
              ref={canvasRef}
              className="sign-canvas"
              width={Math.round(960 * ratio)}
              height={Math.round(340 * ratio)}
              onPointerDown={onDown}
              onPointerMove={onMove}
              onPointerUp={onUp}
              onPointerCancel={onUp}
            />
            <div className="sign-draw-actions">
              <Button disabled={strokes.length === 0} onClick={() => setStrokes([])}>
                {t("sign.clear")}
              </Button>
            </div>
          </div>
        )}
        {method === "type" && (
          <div className="sign-type">
            <input
              className="text-field sign-type-input"
              value={typed}
              maxLength={MAX_TYPED}
              placeholder={placeholder}
              aria-label={placeholder}
              onChange={(event) => setTyped(event.target.value.slice(0, MAX_TYPED))}
            />
            <div className="sign-fonts" role="radiogroup" aria-label={t("sign.font")}>
              {SIGNATURE_FONTS.map((name) => (
                <button
                  key={name}
                  type="button"
                  role="radio"
                  className="sign-font"
                  aria-checked={font === name}
                  title={name}
                  style={{ fontFamily: signatureFontFamily(name), color }}
                  onClick={() => setFont(name)}
                >
                  {typed.trim() === "" ? placeholder : typed}
                </button>
              ))}
            </div>
          </div>
        )}
        {method === "image" && (
          <div className="sign-image">
            <Button onClick={() => fileRef.current?.click()}>{t("sign.chooseImage")}</Button>
            {/* Never first or last in the dialog, so its focus cycle steps over the hidden input. */}
            <input
              ref={fileRef}
              type="file"
              accept="image/png,image/jpeg,.png,.jpg,.jpeg"
              hidden
              onChange={(event) => {
                const file = event.target.files?.[0];
                event.target.value = "";
                void pickImage(file);
              }}
            />
            {image && <img className="sign-image-preview" src={image.url} alt="" draggable={false} />}
          </div>
        )}
      </div>
    </Dialog>
  );
}
