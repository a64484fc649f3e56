/** A saved signature or initials, as every signature command answers it (newest first). */
export interface SignatureInfo {
  /** The store's id: "s" followed by the creation time. */
  id: string;
  kind: "signature" | "initials";
  /** Pixels of the PNG. */
  width: number;
  height: number;
  /** Milliseconds since 1970. */
  createdAt: number;
  /** The PNG as a data URL. */
  dataUrl: string;
}
