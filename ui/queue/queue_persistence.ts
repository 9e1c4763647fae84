// The render queue in the web view's local storage, so rendered videos wait
// across restarts until they are sent. Old resolved items are pruned when
// the queue is read, work cut off by a quit is repaired, and only changes
// that matter are written (progress ticks are not).
import { isValidEmail } from "../core/clip_helpers";
import type { AppState } from "../core/app_store";
import type { StoreReaction } from "../core/store_reactions";
import type { RenderQueueItem } from "./render_queue_item";

export const RENDER_QUEUE_KEY = "sorvane_render_queue";
/** Where stored text that could not be read in whole is kept, so a later write cannot destroy it. */
export const UNREADABLE_QUEUE_KEY = "sorvane_render_queue_unreadable";
export const RETENTION_DAYS = 30;
export const RETENTION_MS = RETENTION_DAYS * 86_400_000;
export const INTERRUPTED_UPLOAD_TEXT = "Upload was interrupted. Sign in and send again.";

export type QueueStorage = Pick<Storage, "getItem" | "setItem" | "removeItem">;

const STATUSES = new Set(["Queued", "Processing", "Encoding", "Uploading", "Complete", "Failed", "Cancelled"]);

const isObject = (value: unknown): value is Record<string, unknown> =>
  typeof value === "object" && value !== null && !Array.isArray(value);

const isClipList = (value: unknown) =>
  Array.isArray(value) && value.every((clip) => isObject(clip) && typeof clip.path === "string");

/** Whether a stored element is an item the queue can work with. */
function isUsableItem(value: unknown): value is RenderQueueItem {
  return isObject(value) && typeof value.id === "string" && value.id !== "" &&
    typeof value.status === "string" && STATUSES.has(value.status) &&
    typeof value.output_path === "string" && isClipList(value.clips) &&
    (value.source_clips === undefined || isClipList(value.source_clips));
}

/** When a resolved item stopped needing the operator; none for items still in play. */
function resolvedAt(item: RenderQueueItem): string | undefined {
  if (item.status === "Complete") return item.archived_at ?? item.sent_at;
  if (item.status === "Cancelled") return item.archived_at ?? item.created_at;
  return undefined;
}

function isExpired(item: RenderQueueItem, cutoff: number): boolean {
  const when = resolvedAt(item);
  if (when === undefined) return false;
  const instant = Date.parse(when);
  return Number.isFinite(instant) && instant < cutoff;
}

/** A quit cut the item's work off: it starts over, or waits for the operator. */
function repaired(item: RenderQueueItem): RenderQueueItem {
  if (item.status === "Processing" || item.status === "Encoding") return { ...item, status: "Queued", progress: 0 };
  if (item.status === "Uploading") {
    const { upload_progress_id: _dropped, ...rest } = item;
    return { ...rest, status: "Complete", auto_send: false, progress: 0, error: INTERRUPTED_UPLOAD_TEXT };
  }
  return typeof item.progress === "number" ? item : { ...item, progress: 0 };
}

function keepAside(storage: QueueStorage, text: string, why: string): void {
  console.warn(`[renderQueue] ${why}; the stored text is kept under ${UNREADABLE_QUEUE_KEY}`);
  try {
    storage.setItem(UNREADABLE_QUEUE_KEY, text);
  } catch (failure) {
    console.warn("[renderQueue] Could not keep the unreadable queue aside:", failure);
  }
}

function defaultStorage(): QueueStorage | null {
  try {
    return localStorage;
  } catch {
    return null;
  }
}

/** The queue to start with: pruned, repaired, and without elements that cannot be used. */
export function loadRenderQueue(storage: QueueStorage | null = defaultStorage(), now: number = Date.now()): RenderQueueItem[] {
  let text: string | null;
  try {
    text = storage?.getItem(RENDER_QUEUE_KEY) ?? null;
  } catch {
    return [];
  }
  if (!storage || !text) return [];

  let stored: unknown;
  try {
    stored = JSON.parse(text);
  } catch {
    keepAside(storage, text, "The stored render queue is not JSON");
    return [];
  }
  if (!Array.isArray(stored)) {
    keepAside(storage, text, "The stored render queue is not a list");
    return [];
  }
  const usable = stored.filter(isUsableItem);
  if (usable.length < stored.length) {
    keepAside(storage, text, `${stored.length - usable.length} stored render(s) could not be read`);
  }

  const cutoff = now - RETENTION_MS;
  const kept = usable.filter((item) => !isExpired(item, cutoff));
  if (kept.length < usable.length) {
    console.log(`[renderQueue] Pruned ${usable.length - kept.length} resolved render(s) older than ${RETENTION_DAYS} days`);
    saveRenderQueue(kept, storage);
  }
  return kept.map(repaired);
}

export type WriteFailureNotice = (reason: string) => void;

// One toast per run of failed writes; a write that succeeds ends the run.
let writeFailing = false;

/** Writes the whole queue; a failed write is told once through `onFailure`. */
export function saveRenderQueue(
  queue: readonly RenderQueueItem[], storage: QueueStorage | null = defaultStorage(), onFailure?: WriteFailureNotice,
): boolean {
  try {
    if (!storage) throw new Error("local storage is not available");
    // An empty queue reads back the same from a missing key, and a dropzone
    // switch that empties the queue has removed the key already.
    if (queue.length === 0) storage.removeItem(RENDER_QUEUE_KEY);
    else storage.setItem(RENDER_QUEUE_KEY, JSON.stringify(queue));
    writeFailing = false;
    return true;
  } catch (failure) {
    // A storage failure is a DOMException, which is not always an Error here.
    const message = (failure as { message?: unknown } | null)?.message;
    const reason = typeof message === "string" && message !== "" ? message : String(failure);
    console.warn("[renderQueue] Could not save the render queue:", reason);
    if (!writeFailing) onFailure?.(reason);
    writeFailing = true;
    return false;
  }
}

/** Forgets an earlier failed write (tests, and a new store). */
export function resetQueueWriteFailure(): void {
  writeFailing = false;
}

const WATCHED_KEYS = [
  "id", "status", "completed_at", "uploaded_video_url", "social_output_path", "uploaded_social_video_url",
  "uploaded_photos_at", "uploaded_thumbnail_url", "uploaded_email_thumbnail_url", "complete_acknowledged_at",
  "sent_at", "archived_at", "telemetry_shared_at", "auto_send", "photos_purchased_upfront", "error",
] as const satisfies readonly (keyof RenderQueueItem)[];

/** Whether going from `previous` to `next` changed anything worth a write. */
export function renderQueueChanged(next: readonly RenderQueueItem[], previous: readonly RenderQueueItem[]): boolean {
  if (next.length !== previous.length) return true;
  return next.some((item, index) => {
    const before = previous[index];
    if (!before) return true;
    if (WATCHED_KEYS.some((key) => item[key] !== before[key])) return true;
    if (item.customer?.id !== before.customer?.id || item.customer?.email !== before.customer?.email) return true;
    return JSON.stringify(item.selected_photos ?? []) !== JSON.stringify(before.selected_photos ?? []);
  });
}

/** Whether the item may be delivered without the operator: a detected jump and an address to send to. */
export function isAutoSendEligible(item: Pick<RenderQueueItem, "source_clips" | "customer">): boolean {
  const detectedJump = (item.source_clips ?? []).some((clip) =>
    clip.included !== false && clip.video_type === "skydive" && clip.detected_exit_time !== undefined &&
    clip.detected_exit_time !== null);
  return detectedJump && isValidEmail(item.customer?.email);
}

export const WRITE_FAILED_TEXT = (reason: string) =>
  `The render queue could not be saved (${reason}). Keep Sorvane open until the finished videos are sent.`;

/** The store reaction that saves the queue when it really changed. */
export const queuePersistence: StoreReaction = (state: AppState, previous: AppState) => {
  if (state.renderQueue === previous.renderQueue) return;
  if (!renderQueueChanged(state.renderQueue, previous.renderQueue)) return;
  saveRenderQueue(state.renderQueue, defaultStorage(), (reason) =>
    state.addNotification({ type: "error", message: WRITE_FAILED_TEXT(reason) }));
};
