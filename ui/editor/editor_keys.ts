// The editor's keyboard table as a pure function of the key press and the
// state read at that moment.
import type { Markers } from "../core/clip_helpers";
import type { ClipRole } from "../workflow/imported_clip";

export interface KeyPress {
  key: string;
  code?: string;
  shiftKey?: boolean;
  ctrlKey?: boolean;
  metaKey?: boolean;
  repeat?: boolean;
}

export interface KeyContext {
  currentTime: number;
  videoType: ClipRole;
  renderAllowed: boolean;
}

export type EditorKeyAction =
  | { kind: "togglePlay" }
  | { kind: "seek"; to: number }
  | { kind: "skipBackward" }
  | { kind: "skipForward" }
  | { kind: "markers"; partial: Partial<Markers> }
  | { kind: "mute" }
  | { kind: "fullscreen" }
  | { kind: "undo" }
  | { kind: "redo" }
  | { kind: "queue" }
  // The key's default is suppressed and nothing else happens.
  | { kind: "none" };

const FRAME = 1 / 30;

/** The action of a key press, or null when the key is left alone (default kept). */
export function editorKeyAction(press: KeyPress, ctx: KeyContext): EditorKeyAction | null {
  const command = !!(press.ctrlKey || press.metaKey);
  const t = ctx.currentTime;
  if (press.code === "Space" || press.key === " ") return { kind: "togglePlay" };
  switch (press.key) {
    case "ArrowLeft":
      return press.shiftKey ? { kind: "skipBackward" } : { kind: "seek", to: t - FRAME };
    case "ArrowRight":
      return press.shiftKey ? { kind: "skipForward" } : { kind: "seek", to: t + FRAME };
    case "Enter":
      if (!command) return null;
      return !press.repeat && ctx.renderAllowed ? { kind: "queue" } : { kind: "none" };
  }
  switch (press.key.toLowerCase()) {
    case "i": return { kind: "markers", partial: { trim_in: t } };
    case "o": return { kind: "markers", partial: { trim_out: t } };
    case "e": return ctx.videoType === "skydive" ? { kind: "markers", partial: { exit_time: t } } : null;
    case "d": return ctx.videoType === "skydive" ? { kind: "markers", partial: { deploy_time: t } } : null;
    case "m": return { kind: "mute" };
    case "f": return { kind: "fullscreen" };
    case "z":
      if (!command) return null;
      return press.shiftKey ? { kind: "redo" } : { kind: "undo" };
  }
  return null;
}

const DIALOGS = '[role="dialog"], [role="alertdialog"], [aria-modal="true"], dialog[open]';

/**
 * Whether the operator can see `element`: a screen kept mounted but hidden
 * (the import panel behind the editor) may hold a dialog of its own, which
 * must not take the editor's keys.
 */
export function isShown(element: Element): boolean {
  const view = element.ownerDocument.defaultView;
  for (let node: Element | null = element; node; node = node.parentElement) {
    if (node instanceof HTMLElement && (node.hidden || node.inert)) return false;
    if (node.getAttribute("aria-hidden") === "true") return false;
    const style = view?.getComputedStyle(node);
    if (style && (style.display === "none" || style.visibility === "hidden" || style.visibility === "collapse")) {
      return false;
    }
  }
  return true;
}

/** Keys rest while the operator types or a dialog is shown. */
export function keysRest(doc: Document): boolean {
  const focus = doc.activeElement;
  if (focus instanceof HTMLInputElement || focus instanceof HTMLTextAreaElement || focus instanceof HTMLSelectElement) {
    return true;
  }
  if (focus instanceof HTMLElement && focus.isContentEditable) return true;
  return Array.from(doc.querySelectorAll(DIALOGS)).some(isShown);
}
