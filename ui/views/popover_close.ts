// How an open menu, popover or dialog closes: Esc closes the one opened last
// (and nothing under it); a menu or popover also closes on a press outside it.
import { useEffect, useRef, type MutableRefObject, type RefObject } from "react";

// What is open now, in the order it opened; Esc closes the last.
const openLayers: MutableRefObject<() => void>[] = [];

function closeTopLayer(event: KeyboardEvent): void {
  const top = openLayers.at(-1);
  if (event.key !== "Escape" || !top) return;
  // Esc closes this layer only, not what lies under it (the page's own keys included).
  event.stopPropagation();
  top.current();
}

/** While `open`, calls `close` on the Escape key unless something opened later is still open. */
export function useEscapeClose(open: boolean, close: () => void): void {
  // The latest `close`, so a caller may pass a fresh function each render.
  const closeNow = useRef(close);
  closeNow.current = close;
  useEffect(() => {
    if (!open) return;
    openLayers.push(closeNow);
    if (openLayers.length === 1) document.addEventListener("keydown", closeTopLayer);
    return () => {
      openLayers.splice(openLayers.lastIndexOf(closeNow), 1);
      if (openLayers.length === 0) document.removeEventListener("keydown", closeTopLayer);
    };
  }, [open]);
}

/** While `open`, calls `close` on a mouse press outside `area` or on the Escape key. */
export function usePopoverClose(open: boolean, area: RefObject<HTMLElement | null>, close: () => void): void {
  const closeNow = useRef(close);
  closeNow.current = close;
  useEscapeClose(open, close);
  useEffect(() => {
    if (!open) return;
    const onDown = (event: MouseEvent) => {
      if (area.current && !area.current.contains(event.target as Node)) closeNow.current();
    };
    document.addEventListener("mousedown", onDown);
    return () => document.removeEventListener("mousedown", onDown);
  }, [open, area]);
}
