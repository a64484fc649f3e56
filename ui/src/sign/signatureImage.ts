// Turning a drawing, typed text or an image into the PNG a saved signature
// keeps: always cropped to the ink and at most 1600 pixels on its longer side.
import { clearLightPixels, fitWithin, inkCropBox } from "./inkMaths";
import { signatureFontFamily } from "./signatureFonts";

export const MAX_SIGNATURE_SIDE = 1600;
const TYPED_SIZE = 120;

function context(canvas: HTMLCanvasElement): CanvasRenderingContext2D {
  const ctx = canvas.getContext("2d", { willReadFrequently: true });
  if (!ctx) throw new Error("no 2D canvas");
  return ctx;
}

/** The canvas cut to its ink (with a small margin), scaled to fit, as a PNG data URL; null when nothing is drawn. */
export function cropToInk(canvas: HTMLCanvasElement): string | null {
  const { width, height } = canvas;
  if (width === 0 || height === 0) return null;
  const pixels = context(canvas).getImageData(0, 0, width, height).data;
  const box = inkCropBox(pixels, width, height);
  if (!box) return null;
  const size = fitWithin(box.w, box.h, MAX_SIGNATURE_SIDE);
  const out = document.createElement("canvas");
  out.width = size.width;
  out.height = size.height;
  const ctx = context(out);
  ctx.imageSmoothingQuality = "high";
  ctx.drawImage(canvas, box.x, box.y, box.w, box.h, 0, 0, size.width, size.height);
  return out.toDataURL("image/png");
}

export type Stroke = [number, number][];

/** Draws the strokes in the pen colour, a one-point stroke as a tiny segment so that a dot shows. */
export function drawStrokes(canvas: HTMLCanvasElement, strokes: readonly Stroke[], color: string): void {
  const ctx = context(canvas);
  ctx.clearRect(0, 0, canvas.width, canvas.height);
  ctx.strokeStyle = color;
  ctx.lineWidth = (2.6 * canvas.width) / 480;
  ctx.lineCap = "round";
  ctx.lineJoin = "round";
  for (const stroke of strokes) {
    if (stroke.length === 0) continue;
    ctx.beginPath();
    ctx.moveTo(stroke[0][0], stroke[0][1]);
    if (stroke.length === 1) ctx.lineTo(stroke[0][0] + 0.01, stroke[0][1]);
    for (const [x, y] of stroke.slice(1)) ctx.lineTo(x, y);
    ctx.stroke();
  }
}

/** The typed text at 120 pixels in the font and colour, cropped to its ink. */
export async function typedSignature(text: string, font: string, color: string): Promise<string | null> {
  const family = signatureFontFamily(font);
  const css = `${TYPED_SIZE}px ${family}`;
  try {
    await document.fonts?.load(css, text);
  } catch {
    // A font that cannot be loaded leaves the generic handwriting style.
  }
  const canvas = document.createElement("canvas");
  const measure = context(canvas);
  measure.font = css;
  canvas.width = Math.ceil(measure.measureText(text).width + 120);
  canvas.height = Math.ceil(TYPED_SIZE * 1.8);
  const ctx = context(canvas);
  ctx.font = css;
  ctx.fillStyle = color;
  ctx.textBaseline = "middle";
  ctx.fillText(text, 60, canvas.height / 2);
  return cropToInk(canvas);
}

/** The image scaled to fit, its light paper made transparent, cropped to its ink. */
export function imageSignature(image: HTMLImageElement): string | null {
  const size = fitWithin(image.naturalWidth, image.naturalHeight, MAX_SIGNATURE_SIDE);
  const canvas = document.createElement("canvas");
  canvas.width = size.width;
  canvas.height = size.height;
  const ctx = context(canvas);
  ctx.drawImage(image, 0, 0, size.width, size.height);
  const pixels = ctx.getImageData(0, 0, size.width, size.height);
  clearLightPixels(pixels.data);
  ctx.putImageData(pixels, 0, 0);
  return cropToInk(canvas);
}

/** Decodes an image data URL; rejects when the browser cannot read it. */
export function decodeImage(dataUrl: string): Promise<HTMLImageElement> {
  return new Promise((resolve, reject) => {
    const image = new Image();
    image.onload = () => resolve(image);
    image.onerror = () => reject(new Error("not an image"));
    image.src = dataUrl;
  });
}
