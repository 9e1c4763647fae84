// Lines for the application log file. The core writes each as
// "[frontend] {message}"; the page never waits for that and never learns of
// a failure, so logging cannot disturb the work it describes.
import { callCommand } from "./command_call";

/** "error" and "warn" keep their level in the log; anything else is info. */
export type LogLevel = "error" | "warn" | "info" | (string & {});

export function flog(message: string, level: LogLevel = "info"): void {
  try {
    callCommand("log_frontend", { level, message }).catch(() => {});
  } catch {
    // No bridge at all (a page opened outside the application).
  }
}

/** The channel for lines that go only to the log file. */
export function logToBackend(message: string, level: LogLevel = "info"): void {
  try {
    flog(message, level);
  } catch {
    // Logging never fails its caller.
  }
}

export function logToConsoleAndBackend(message: string): void {
  console.log(message);
  logToBackend(message, "info");
}
