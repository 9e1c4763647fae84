// What a cut looks like, as one comparable text: each clip's path, trims,
// inclusion and order, sorted by path so the list order does not matter.
import { baseName } from "../core/clip_helpers";
import type { ImportedClip } from "../workflow/imported_clip";

type FingerprintEntry = [string, number | null, number | null, boolean, number | null];

const FIELDS = ["trim_in", "trim_out", "included", "order"] as const;
const DIFF_LIMIT = 380;

export function clipFingerprint(clips: readonly ImportedClip[]): string {
  const entries: FingerprintEntry[] = clips.map((clip) => [
    clip.path, clip.trim_in ?? null, clip.trim_out ?? null, clip.included !== false, clip.order ?? null,
  ]);
  entries.sort((a, b) => a[0].localeCompare(b[0]));
  return JSON.stringify(entries);
}

/** djb2 over UTF-16 code units as unsigned hex: short enough for a log line. */
export function fingerprintHash(text: string | undefined): string {
  if (text === undefined) return "none";
  let hash = 5381;
  for (let i = 0; i < text.length; i += 1) hash = (hash * 33 + text.charCodeAt(i)) | 0;
  return (hash >>> 0).toString(16);
}

/** A number to the nearest tenth without trailing zeros; anything else as its text. */
export function formatFpValue(value: unknown): string {
  if (typeof value === "number" && Number.isFinite(value)) {
    const tenth = Math.round(value * 10) / 10;
    return String(Object.is(tenth, -0) ? 0 : tenth);
  }
  return String(value);
}

function entriesByPath(text: string): Map<string, unknown[]> | null {
  let parsed: unknown;
  try {
    parsed = JSON.parse(text);
  } catch {
    return null;
  }
  if (!Array.isArray(parsed)) return null;
  const byPath = new Map<string, unknown[]>();
  for (const entry of parsed) {
    if (!Array.isArray(entry) || typeof entry[0] !== "string") return null;
    byPath.set(entry[0], entry);
  }
  return byPath;
}

/** Which clips differ between a stored and a current fingerprint, and how. */
export function fingerprintDiff(stored: string, current: string): string {
  const before = entriesByPath(stored);
  const after = entriesByPath(current);
  if (!before || !after) return "diff unavailable";
  const parts: string[] = [];
  for (const [path, entry] of after) {
    const old = before.get(path);
    if (!old) {
      parts.push(`+${baseName(path)} (entered scope)`);
      continue;
    }
    FIELDS.forEach((field, index) => {
      const was = old[index + 1];
      const now = entry[index + 1];
      if (was !== now) parts.push(`${baseName(path)}: ${field} ${formatFpValue(was)}→${formatFpValue(now)}`);
    });
  }
  for (const path of before.keys()) {
    if (!after.has(path)) parts.push(`-${baseName(path)} (left scope)`);
  }
  if (parts.length === 0) return "byte diff but no per-clip field diff";
  const text = parts.join("; ");
  return text.length > DIFF_LIMIT ? `${text.slice(0, DIFF_LIMIT)}… (${parts.length} diffs)` : text;
}
