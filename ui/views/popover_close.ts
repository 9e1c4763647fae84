// How an open menu or popover closes: a press anywhere outside it, or Esc.
import { useEffect, useRef, type RefObject } from "react";

/** While `open`, calls `close` on a mouse press outside `area` or on the Escape key. */
export function usePopoverClose(open: boolean, area: RefObject<HTMLElement | null>, close: () => void): void {
  // The latest `close`, so a caller may pass a fresh function each render.
  const closeNow = useRef(close);
  closeNow.current = close;
  useEffect(() => {
    if (!open) return;
    const onDown = (event: MouseEvent) => {
      if (area.current && !area.current.contains(event.target as Node)) closeNow.current();
    };
    const onKey = (event: KeyboardEvent) => {
      if (event.key !== "Escape") return;
      // Esc closes this popover only, not what lies under it.
      event.stopPropagation();
      closeNow.current();
    };
    document.addEventListener("mousedown", onDown);
    document.addEventListener("keydown", onKey);
    return () => {
      document.removeEventListener("mousedown", onDown);
      document.removeEventListener("keydown", onKey);
    };
  }, [open, area]);
}
