// The render queue seen as the queue screen shows it: which items go into
// which section, the day an item belongs to, the history by day, and the
// facts a row decides its buttons from. Pure functions of the queue and the
// moment of drawing.
import { isValidEmail } from "../core/clip_helpers";
import { localDateString } from "../core/local_date";
import { renderSourceClips, type RenderQueueItem } from "../queue/render_queue_item";

const DAY_MS = 86_400_000;

/** The local calendar day of a time stamp ("YYYY-MM-DD"), or "" when it is missing or unreadable. */
export function dayOf(stamp: string | null | undefined): string {
  if (!stamp) return "";
  const when = new Date(stamp);
  return Number.isNaN(when.getTime()) ? "" : localDateString(when);
}

const isDelivered = (item: RenderQueueItem) => item.status === "Complete" && !!item.sent_at;
const isReady = (item: RenderQueueItem) => item.status === "Complete" && !item.sent_at;
/** The day a delivered item counts for: when it was sent, else when it was queued. */
export const deliveryDay = (item: RenderQueueItem): string => dayOf(item.sent_at || item.created_at);

export interface QueueSections {
  pending: RenderQueueItem[];
  ready: RenderQueueItem[];
  sendable: RenderQueueItem[];
  uploading: RenderQueueItem[];
  toSend: RenderQueueItem[];
  queued: RenderQueueItem[];
  deliveredToday: RenderQueueItem[];
  history: RenderQueueItem[];
  failed: RenderQueueItem[];
  unsentEarlier: RenderQueueItem[];
}

/**
 * Each customer once: their latest video sent today stands for them; an
 * earlier one of the same day goes to the history with the other days'.
 */
function latestPerCustomer(items: readonly RenderQueueItem[]): Set<RenderQueueItem> {
  const latest = new Map<string, RenderQueueItem>();
  const shown = new Set<RenderQueueItem>();
  for (const item of items) {
    const id = item.customer?.id;
    if (!id) {
      shown.add(item);
      continue;
    }
    const before = latest.get(id);
    if (!before || (item.sent_at ?? "") >= (before.sent_at ?? "")) latest.set(id, item);
  }
  for (const item of latest.values()) shown.add(item);
  return shown;
}

export function queueSections(queue: readonly RenderQueueItem[], now: Date = new Date()): QueueSections {
  const today = localDateString(now);
  const delivered = queue.filter(isDelivered);
  const ready = queue.filter(isReady);
  const shownToday = latestPerCustomer(delivered.filter((item) => !item.archived_at && deliveryDay(item) === today));
  return {
    pending: queue.filter((item) => item.status === "Queued" || item.status === "Processing"),
    ready,
    sendable: ready.filter((item) => isValidEmail(item.customer?.email)),
    uploading: queue.filter((item) => item.status === "Uploading"),
    toSend: queue.filter((item) => item.status === "Uploading" || isReady(item)),
    queued: queue.filter((item) => item.status === "Queued"),
    deliveredToday: delivered.filter((item) => shownToday.has(item)),
    history: delivered.filter((item) => !shownToday.has(item)),
    failed: queue.filter((item) => item.status === "Failed" || item.status === "Cancelled"),
    unsentEarlier: queue.filter((item) => !isDelivered(item) && dayOf(item.created_at) !== today),
  };
}

export function queueHeaderLine(sections: Pick<QueueSections, "pending" | "ready" | "uploading">): string {
  const line = `${sections.pending.length} pending • ${sections.ready.length} ready to send`;
  return sections.uploading.length > 0 ? `${line} • ${sections.uploading.length} uploading` : line;
}

export interface HistoryDay {
  day: string;
  items: RenderQueueItem[];
}

/** History items by delivery day, newest day first; queue order within a day. */
export function groupHistoryByDay(items: readonly RenderQueueItem[]): HistoryDay[] {
  const days = new Map<string, RenderQueueItem[]>();
  for (const item of items) {
    const day = deliveryDay(item);
    days.set(day, [...(days.get(day) ?? []), item]);
  }
  return [...days.entries()]
    .sort(([a], [b]) => (a === b ? 0 : a < b ? 1 : -1))
    .map(([day, dayItems]) => ({ day, items: dayItems }));
}

export function historyDayLabel(day: string, now: Date = new Date()): string {
  if (day === localDateString(now)) return "Today";
  if (day === localDateString(new Date(now.getTime() - DAY_MS))) return "Yesterday";
  const [year, month, date] = day.split("-").map(Number);
  if (!year || !month || !date) return day;
  return new Date(year, month - 1, date, 12).toLocaleDateString(undefined, {
    weekday: "short", day: "numeric", month: "short",
  });
}

export interface RowFacts {
  sent: boolean;
  uploaded: boolean;
  readyToSend: boolean;
  working: boolean;
  uploading: boolean;
  closed: boolean;
  addressOnFile: string;
  hasAddress: boolean;
  target: string;
  targetValid: boolean;
}

/** The row's flags for the item and the address typed on the row. */
export function rowFacts(item: RenderQueueItem, typed: string): RowFacts {
  const sent = !!item.sent_at;
  const addressOnFile = item.customer?.email ?? "";
  const target = typed !== "" ? typed : addressOnFile;
  return {
    sent,
    uploaded: !!item.uploaded_video_url,
    readyToSend: item.status === "Complete" && !sent,
    working: item.status === "Processing" || item.status === "Encoding",
    uploading: item.status === "Uploading",
    closed: item.status === "Failed" || item.status === "Cancelled",
    addressOnFile,
    hasAddress: addressOnFile !== "" || typed !== "",
    target,
    targetValid: target !== "" && isValidEmail(target),
  };
}

/** The address a send passes on: the typed one when it is what the row sends to, else none. */
export const sendAddress = (facts: RowFacts, typed: string): string | undefined =>
  typed !== "" && facts.targetValid ? typed : undefined;

/**
 * The clips the operator chose for the edit, as the editor counts them: not
 * the rendered list, which adds the dropzone's intro and outro and repeats a
 * clip cut into several pieces.
 */
export const chosenClipCount = (item: Pick<RenderQueueItem, "source_clips" | "clips">): number =>
  new Set(renderSourceClips(item).filter((clip) => clip.included !== false).map((clip) => clip.path)).size;

export const clipCountText = (count: number, rest: string): string =>
  `${count} ${count === 1 ? "clip" : "clips"} • ${rest}`;

export function clockTime(stamp: string | undefined): string {
  const when = stamp ? new Date(stamp) : null;
  if (!when || Number.isNaN(when.getTime())) return "";
  return when.toLocaleTimeString(undefined, { hour: "2-digit", minute: "2-digit" });
}

/**
 * The photos an item offers, in stored order, and which start selected. A
 * stored selection counts even when empty: the operator chose no photos.
 */
export function itemPhotos(item: Pick<RenderQueueItem, "imported_photos" | "selected_photos">) {
  const candidates = item.imported_photos?.length ? item.imported_photos : item.selected_photos ?? [];
  const selected = item.selected_photos ?? candidates;
  return { candidates, selected };
}
