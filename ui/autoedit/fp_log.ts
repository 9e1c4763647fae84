// The "[FP]" channel: every line about hand edits and the cuts they protect,
// in the console and in the application log at the same level.
import { logToBackend } from "../core/logging";

export function fpLog(text: string, level: "info" | "warn" = "info"): void {
  const line = `[FP] ${text}`;
  if (level === "warn") console.warn(line);
  else console.log(line);
  logToBackend(line, level);
}
