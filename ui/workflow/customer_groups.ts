// The import's clips grouped by customer, the way the operator works
// through them: one group per customer in the order their first clip
// appears, and the clips nobody claimed last.
import type { Customer } from "../core/backend_records";
import type { ImportedClip } from "./imported_clip";

export interface VideoGroup {
  /** The group's customer; null for the clips without one. */
  customer: Customer | null;
  videos: ImportedClip[];
}

export function videoGroups(clips: readonly ImportedClip[]): VideoGroup[] {
  const groups = new Map<string, VideoGroup>();
  const unassigned: ImportedClip[] = [];
  for (const clip of clips) {
    const id = clip.customer?.id;
    if (id === undefined) {
      unassigned.push(clip);
      continue;
    }
    const group = groups.get(id);
    if (group) group.videos.push(clip);
    else groups.set(id, { customer: clip.customer!, videos: [clip] });
  }
  const result = [...groups.values()];
  if (unassigned.length > 0) result.push({ customer: null, videos: unassigned });
  return result;
}

/** The clips of one customer, in list order. */
export const clipsOfCustomerId = (clips: readonly ImportedClip[], customerId: string): ImportedClip[] =>
  clips.filter((clip) => clip.customer?.id === customerId);
