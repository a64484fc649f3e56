import { openDialog } from "../client/shellOps";

/** The native open dialog for one PNG or JPEG file: its path, or null when cancelled or failed. */
export async function pickImageFile(): Promise<string | null> {
  const [path] = await openDialog({ filters: [{ name: "PNG, JPG", extensions: ["png", "jpg", "jpeg"] }] });
  return path ?? null;
}
