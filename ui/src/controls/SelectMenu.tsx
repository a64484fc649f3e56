import { ChevronDown } from "lucide-react";
import { MenuButton } from "./MenuButton";

export interface SelectMenuProps<V extends string | number> {
  label: string;
  value: V;
  choices: { value: V; label: string }[];
  onChange(value: V): void;
}

export function SelectMenu<V extends string | number>({ label, value, choices, onChange }: SelectMenuProps<V>) {
  const current = choices.find((choice) => choice.value === value);
  return (
    <MenuButton
      label={label}
      align="end"
      triggerClassName="select-trigger"
      trigger={
        <>
          <span className="select-trigger-text">{current?.label ?? ""}</span>
          <ChevronDown size={14} aria-hidden="true" />
        </>
      }
      items={choices.map((choice) => ({
        id: String(choice.value),
        label: choice.label,
        checked: choice.value === value,
        onSelect: () => onChange(choice.value),
      }))}
    />
  );
}
