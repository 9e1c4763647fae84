// Toasts: short messages at the top right that leave by themselves.
export type ToastType = "error" | "success" | "info";

export interface Toast {
  id: string;
  type: ToastType;
  message: string;
  duration?: number;
}

export const ERROR_TOAST_MS = 8000;
export const OTHER_TOAST_MS = 4000;

export function toastDuration(toast: Pick<Toast, "type" | "duration">): number {
  return toast.duration ?? (toast.type === "error" ? ERROR_TOAST_MS : OTHER_TOAST_MS);
}

export function newToastId(now: number = Date.now()): string {
  const random = Array.from({ length: 5 }, () => Math.floor(Math.random() * 36).toString(36)).join("");
  return `toast_${now}_${random}`;
}
