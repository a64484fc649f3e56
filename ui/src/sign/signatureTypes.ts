/** A saved signature or initials, as the signature commands answer. */
export interface SignatureInfo {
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
