// Facts about a clip's verified copies, recorded by the card ingest while
// other work holds an older copy of the clip; whoever writes that copy back
// keeps them.
import type { ImportedClip } from "../workflow/imported_clip";

export const SAFE_COPY_FIELDS = [
  "original_path", "safe_copy_dir", "safe_copy_verified", "backup_dir", "backup_completed_at", "card_formatted_at",
] as const;

/** The newer clip with the older clip's safe-copy facts where the older clip has them. */
export function carrySafeCopyFields(older: ImportedClip, newer: ImportedClip): ImportedClip {
  const merged: Record<string, unknown> = { ...newer };
  for (const key of SAFE_COPY_FIELDS) {
    if (older[key] !== undefined && older[key] !== null) merged[key] = older[key];
  }
  return merged as unknown as ImportedClip;
}
