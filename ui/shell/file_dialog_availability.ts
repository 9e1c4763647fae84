// Whether this page can show a file dialog. Sorvane's window can; a browser
// on `sorvane serve` has no window to show one in, so the choices that need
// it are shown unavailable with the reason instead of failing when used.
import { useEffect, useState } from "react";
import { shellPlatform } from "./shell_platform";

export const NO_FILE_DIALOG_TEXTS = {
  importMenu:
    "Choosing a folder or files needs Sorvane's own window. In this browser, insert a camera card: it is detected and imported by itself.",
  screenshot:
    "Screenshots can be attached in Sorvane's own window only. In this browser, describe what you see in the message.",
  backupFolder:
    "The SSD folder can be chosen in Sorvane's own window only.",
  musicImport:
    "Music files can be imported in Sorvane's own window only. In this browser, pick a track from the list.",
  homeInvitation: "Insert a camera card — it is detected and imported by itself.",
} as const;

/** Asks the host; a host that cannot say is taken at its dialog's word (the dialog is tried). */
export async function fileDialogAvailable(): Promise<boolean> {
  const dialog = shellPlatform.dialog;
  if (!dialog) return false;
  if (!dialog.available) return true;
  try {
    return await dialog.available();
  } catch {
    return true;
  }
}

/** The answer once known; null while the host is asked. */
export function useFileDialogAvailable(ask: () => Promise<boolean> = fileDialogAvailable): boolean | null {
  const [available, setAvailable] = useState<boolean | null>(null);
  useEffect(() => {
    let current = true;
    void ask().then((answer) => {
      if (current) setAvailable(answer);
    });
    return () => { current = false; };
  }, [ask]);
  return available;
}
