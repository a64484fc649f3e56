import type { ReactNode } from "react";
import { Spinner } from "./Spinner";

export interface ButtonProps {
  children: ReactNode;
  onClick?: () => void;
  variant?: "secondary" | "primary" | "danger";
  busy?: boolean;
  disabled?: boolean;
  type?: "button" | "submit";
}

export function Button({ children, onClick, variant = "secondary", busy, disabled, type = "button" }: ButtonProps) {
  return (
    <button type={type} className={`btn btn-${variant}`} onClick={onClick} disabled={disabled || busy}>
      {busy && <Spinner size={14} />}
      {children}
    </button>
  );
}
