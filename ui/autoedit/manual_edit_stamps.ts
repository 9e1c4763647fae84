// How each scope's clips looked when the automatic edit last cut them. A
// difference now means the operator changed the cut by hand, and re-cuts
// that happen by themselves must then leave it alone. Memory only: a new
// import or another dropzone forgets them all. Trims set by hand do not
// depend on them: they carry their own mark on the clip (hand_trims).
import type { ImportedClip } from "../workflow/imported_clip";
import { clipFingerprint, fingerprintDiff, fingerprintHash } from "./clip_fingerprint";
import { fpLog } from "./fp_log";
import { hasHandTrims } from "./hand_trims";

export const GLOBAL_SCOPE = "__unscoped_global__";

const stamps = new Map<string, string>();
// Keeps one verdict from being repeated line after line; shared by all scopes.
let lastVerdictKey: string | null = null;

export const scopeKey = (customerId?: string | null): string => customerId || GLOBAL_SCOPE;
export const scopeLabel = (key: string): string => (key === GLOBAL_SCOPE ? "global" : key.slice(0, 8));

export function scopeClips(clips: readonly ImportedClip[], customerId?: string | null): ImportedClip[] {
  return customerId ? clips.filter((clip) => clip.customer?.id === customerId) : [...clips];
}

export function manualEditStamp(key: string): string | undefined {
  return stamps.get(key);
}

export function manualEditStampCount(): number {
  return stamps.size;
}

export function clearManualEditStamps(): void {
  stamps.clear();
  lastVerdictKey = null;
}

/** After an automatic edit: the scope's clips as that edit left them. */
export function recordManualEditStamp(clips: readonly ImportedClip[], customerId?: string | null, reason?: string): void {
  const key = scopeKey(customerId);
  const scoped = scopeClips(clips, customerId);
  const fingerprint = clipFingerprint(scoped);
  stamps.set(key, fingerprint);
  fpLog(`STAMP slot=${scopeLabel(key)} fp=${fingerprintHash(fingerprint)} n=${scoped.length} reason=${reason ?? "unspecified"}`);
}

/** A card merged without hand edits: the merged cut counts as automatic. */
export function rebaseManualEditStamps(clips: readonly ImportedClip[], customerId?: string | null): void {
  const global = clipFingerprint(clips);
  stamps.set(GLOBAL_SCOPE, global);
  let scoped = "";
  if (customerId) {
    const fingerprint = clipFingerprint(scopeClips(clips, customerId));
    stamps.set(customerId, fingerprint);
    scoped = ` scoped[${scopeLabel(customerId)}]=${fingerprintHash(fingerprint)}`;
  }
  fpLog(`REBASE global=${fingerprintHash(global)}${scoped} n=${clips.length}`);
}

/** A render was queued: its cut is settled, so its stamps go. */
export function clearStampsForQueuedRender(customerId?: string | null): void {
  if (customerId) stamps.delete(customerId);
  stamps.delete(GLOBAL_SCOPE);
  fpLog(`CLEAR ${customerId ? `scoped[${scopeLabel(customerId)}]+global` : "global"} (render queued)`);
}

function warnOnce(verdictKey: string, line: string): void {
  if (verdictKey === lastVerdictKey) return;
  lastVerdictKey = verdictKey;
  fpLog(line, "warn");
}

/** Whether the scope's cut was changed by hand since the automatic edit made it. */
export function hasManualEdits(clips: readonly ImportedClip[], customerId?: string | null): boolean {
  if (hasHandTrims(clips, customerId)) return true;
  const key = scopeKey(customerId);
  const scoped = scopeClips(clips, customerId);
  const stored = stamps.get(key);
  if (stored !== undefined) {
    const current = clipFingerprint(scoped);
    if (current === stored) return false;
    const storedHash = fingerprintHash(stored);
    const currentHash = fingerprintHash(current);
    warnOnce(
      [key, storedHash, currentHash].join("|"),
      `MISMATCH slot=${scopeLabel(key)} stored=${storedHash} current=${currentHash} n=${scoped.length} diff: ${fingerprintDiff(stored, current)}`,
    );
    return true;
  }
  const trimmed = scoped.some((clip) => clip.trim_in !== undefined || clip.trim_out !== undefined);
  if (trimmed) {
    warnOnce(`${key}|fallback`, `FALLBACK slot=${scopeLabel(key)} no stamp recorded; trims present → reads as manual`);
  }
  return trimmed;
}
