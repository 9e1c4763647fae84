// The lines one automatic edit writes, collected while its steps run so the
// steps stay free of side effects; the store action writes them out after.
import { logToBackend } from "../core/logging";

export type AutoEditChannel = "console" | "log" | "both";
export type AutoEditLevel = "info" | "warn";

export interface AutoEditLine {
  channel: AutoEditChannel;
  level: AutoEditLevel;
  text: string;
}

export const AUTO_EDIT_PREFIX = "[AutoEdit] ";

export class AutoEditLog {
  readonly lines: AutoEditLine[] = [];
  private readonly onceSeen = new Set<string>();

  console(text: string, level: AutoEditLevel = "info"): void {
    this.lines.push({ channel: "console", level, text });
  }

  /** A console line that a run prints only the first time it comes up. */
  once(text: string): void {
    if (this.onceSeen.has(text)) return;
    this.onceSeen.add(text);
    this.console(text);
  }

  log(text: string, level: AutoEditLevel = "info"): void {
    this.lines.push({ channel: "log", level, text });
  }

  both(text: string): void {
    this.lines.push({ channel: "both", level: "info", text });
  }

  texts(channel?: AutoEditChannel): string[] {
    return this.lines.filter((line) => channel === undefined || line.channel === channel).map((line) => line.text);
  }
}

export function writeAutoEditLines(lines: readonly AutoEditLine[]): void {
  for (const { channel, level, text } of lines) {
    if (channel !== "log") {
      if (level === "warn") console.warn(AUTO_EDIT_PREFIX + text);
      else console.log(AUTO_EDIT_PREFIX + text);
    }
    if (channel === "log") logToBackend(text, level);
    if (channel === "both") logToBackend(AUTO_EDIT_PREFIX + text, level);
  }
}

/** Seconds to one decimal, as every line of the edit shows them. */
export const secs = (value: number): string => (Object.is(Math.round(value * 10) / 10, -0) ? 0 : value).toFixed(1);
