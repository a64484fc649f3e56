import type { ReactNode } from "react";
import { Illustration, type IllustrationSize, type IllustrationTheme, type Scene } from "./Illustration";

export interface EmptyStateProps {
  scene?: Scene;
  size?: IllustrationSize;
  theme?: IllustrationTheme;
  className?: string;
  title: string;
  subtitle?: string;
  description?: string;
  action?: ReactNode;
  align?: "start" | "center";
}

export function EmptyState({ scene, size = "md", theme = "class", className, title, subtitle, description, action, align = "start" }: EmptyStateProps) {
  const classes = ["qve", size !== "md" && size !== "lg" ? `qve-${size}` : "", align === "center" ? "qve-center" : "", className ?? ""];
  return (
    <div className={classes.filter(Boolean).join(" ")}>
      {scene && <Illustration scene={scene} size={size} theme={theme} />}
      <div>
        <div className="qve-title">{title}</div>
        {subtitle && <div className="qve-subtitle">{subtitle}</div>}
      </div>
      {description && <p className="qve-desc">{description}</p>}
      {action && <div className="qve-actions">{action}</div>}
    </div>
  );
}

/** A pill action of an empty state. */
export function EmptyStateAction({ children, onClick, disabled }: { children: ReactNode; onClick(): void; disabled?: boolean }) {
  return (
    <button type="button" className="qve-action" onClick={onClick} disabled={disabled}>
      {children}
      <span aria-hidden="true">→</span>
    </button>
  );
}
