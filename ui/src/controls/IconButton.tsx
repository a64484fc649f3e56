import type { LucideIcon } from "lucide-react";
import { isMac } from "../client/shellEnvironment";
import { formatShortcut } from "../shortcuts/matchShortcut";
import { Spinner } from "./Spinner";

export interface IconButtonProps {
  icon: LucideIcon;
  label: string;
  onClick?: () => void;
  disabled?: boolean;
  active?: boolean;
  busy?: boolean;
  shortcut?: string;
  className?: string;
}

export function IconButton({ icon: Icon, label, onClick, disabled, active, busy, shortcut, className }: IconButtonProps) {
  const tooltip = shortcut ? `${label} (${formatShortcut(shortcut, isMac())})` : label;
  return (
    <button
      type="button"
      className={`icon-btn${className ? " " + className : ""}`}
      onClick={onClick}
      disabled={disabled || busy}
      aria-label={label}
      aria-pressed={active === undefined ? undefined : active}
      title={tooltip}
    >
      {busy ? <Spinner size={15} /> : <Icon size={18} strokeWidth={1.75} aria-hidden="true" />}
    </button>
  );
}
