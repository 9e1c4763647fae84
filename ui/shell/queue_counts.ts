// The header's queue counters, from the render queue's items read through
// the two fields the rule needs.

interface QueueItemFields {
  status?: string;
  sent_at?: string | null;
}

export interface QueueCounts {
  active: number;
  unsentFinished: number;
  uploading: boolean;
}

export interface QueueBadge {
  count: number;
  /** Solid for finished renders waiting to be sent; dim and pulsing for work in progress. */
  kind: "solid" | "pulsing";
}

const ACTIVE = new Set(["Queued", "Processing", "Uploading"]);

export function queueCounts(queue: readonly unknown[]): QueueCounts {
  let active = 0;
  let unsentFinished = 0;
  let uploading = false;
  for (const raw of queue) {
    const item = (raw ?? {}) as QueueItemFields;
    if (item.status && ACTIVE.has(item.status)) active += 1;
    if (item.status === "Complete" && !item.sent_at) unsentFinished += 1;
    if (item.status === "Uploading") uploading = true;
  }
  return { active, unsentFinished, uploading };
}

export function queueBadge(counts: QueueCounts): QueueBadge | null {
  if (counts.unsentFinished > 0) return { count: counts.unsentFinished, kind: "solid" };
  if (counts.active > 0) return { count: counts.active, kind: "pulsing" };
  return null;
}
