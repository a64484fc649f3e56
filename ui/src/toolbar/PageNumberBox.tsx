import { useEffect, useRef, useState } from "react";

export interface PageNumberBoxProps {
  page: number;
  count: number;
  onGo(page: number): void;
  label: string;
}

/** The current page as an editable number, committed when the field is left or Enter is pressed. */
export function PageNumberBox({ page, count, onGo, label }: PageNumberBoxProps) {
  const [text, setText] = useState(String(page + 1));
  const restore = useRef(false);
  useEffect(() => setText(String(page + 1)), [page]);
  const commit = () => {
    if (restore.current) {
      restore.current = false;
      setText(String(page + 1));
      return;
    }
    const n = Number.parseInt(text, 10);
    if (Number.isFinite(n)) onGo(n - 1);
    setText(String(page + 1));
  };
  const width = Math.max(3, String(count).length) + 2;
  return (
    <span className="page-box">
      <input
        aria-label={label}
        inputMode="numeric"
        style={{ width: `${width}ch` }}
        value={text}
        onChange={(event) => setText(event.target.value.replace(/\D/g, ""))}
        onFocus={(event) => event.target.select()}
        onBlur={commit}
        onKeyDown={(event) => {
          if (event.key === "Enter") event.currentTarget.blur();
          else if (event.key === "Escape") {
            restore.current = true;
            event.currentTarget.blur();
          }
        }}
      />
      <span>/ {count}</span>
    </span>
  );
}
