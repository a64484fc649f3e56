import type { ReactNode } from "react";

export function FieldRow({ label, children, id }: { label: string; children: ReactNode; id?: string }) {
  return (
    <div className="field-row">
      <label className="field-row-label" htmlFor={id}>
        {label}
      </label>
      <div className="field-row-control">{children}</div>
    </div>
  );
}
