import { useEffect, useId, useRef, useState, type ReactNode } from "react";
import type { LucideIcon } from "lucide-react";

export interface MenuItem {
  id: string;
  label: string;
  icon?: LucideIcon;
  checked?: boolean;
  disabled?: boolean;
  shortcut?: string;
  separatorBefore?: boolean;
  onSelect(): void;
}

export interface MenuButtonProps {
  trigger: ReactNode;
  label: string;
  items: MenuItem[];
  align?: "start" | "end";
  triggerClassName?: string;
}

export function MenuButton({ trigger, label, items, align = "start", triggerClassName }: MenuButtonProps) {
  const [open, setOpen] = useState(false);
  const rootRef = useRef<HTMLDivElement>(null);
  const menuRef = useRef<HTMLDivElement>(null);
  const triggerRef = useRef<HTMLButtonElement>(null);
  const menuId = useId();

  useEffect(() => {
    if (!open) return;
    const enabled = () => Array.from(menuRef.current?.querySelectorAll<HTMLElement>("[role^=menuitem]:not([disabled])") ?? []);
    // The focused entry is drawn highlighted: start on the checked one, so
    // that the highlight agrees with the value shown on the trigger.
    const list = enabled();
    (list.find((item) => item.getAttribute("aria-checked") === "true") ?? list[0])?.focus();
    const onDown = (event: MouseEvent) => {
      if (!rootRef.current?.contains(event.target as Node)) setOpen(false);
    };
    // The keys the menu takes go no further: the panel or window around it
    // would otherwise act on the same Escape and close itself too.
    const onKey = (event: KeyboardEvent) => {
      if (event.key === "Escape") {
        event.preventDefault();
        event.stopPropagation();
        setOpen(false);
        triggerRef.current?.focus();
      } else if (event.key === "ArrowDown" || event.key === "ArrowUp") {
        event.preventDefault();
        event.stopPropagation();
        const list = enabled();
        if (list.length === 0) return;
        const at = list.indexOf(document.activeElement as HTMLElement);
        const step = event.key === "ArrowDown" ? 1 : -1;
        list[(at + step + list.length) % list.length].focus();
      }
    };
    document.addEventListener("mousedown", onDown);
    document.addEventListener("keydown", onKey);
    return () => {
      document.removeEventListener("mousedown", onDown);
      document.removeEventListener("keydown", onKey);
    };
  }, [open]);

  return (
    <div className="menu-root" ref={rootRef}>
      <button
        ref={triggerRef}
        type="button"
        className={triggerClassName ?? "menu-trigger"}
        title={label}
        aria-label={label}
        aria-haspopup="menu"
        aria-expanded={open}
        aria-controls={open ? menuId : undefined}
        onClick={() => setOpen((value) => !value)}
      >
        {trigger}
      </button>
      {open && (
        <div id={menuId} ref={menuRef} role="menu" className={`menu menu-${align}`}>
          {items.map((item) => (
            <div key={item.id}>
              {item.separatorBefore && <div className="menu-separator" role="separator" />}
              <button
                type="button"
                role={item.checked === undefined ? "menuitem" : "menuitemradio"}
                aria-checked={item.checked}
                disabled={item.disabled}
                className="menu-item"
                onClick={() => {
                  setOpen(false);
                  item.onSelect();
                }}
              >
                <span className="menu-item-lead">
                  {item.icon ? <item.icon size={16} strokeWidth={1.75} aria-hidden="true" /> : item.checked && <span className="menu-dot" />}
                </span>
                <span className="menu-item-label">{item.label}</span>
                {item.shortcut && <span className="menu-item-shortcut">{item.shortcut}</span>}
                {item.icon && item.checked && <span className="menu-dot" />}
              </button>
            </div>
          ))}
        </div>
      )}
    </div>
  );
}
