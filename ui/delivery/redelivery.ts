// A customer who already has their video: only the operator's own Send of
// one item delivers to them again, and only after being told when the
// customer was e-mailed. Send All and automatic delivery leave such an item
// to the operator, so a customer never gets a second e-mail (say an
// outside-only video after a handcam-only one) unasked.
import type { Customer } from "../core/backend_records";
import type { RenderQueueItem } from "../queue/render_queue_item";

/** A customer's earlier e-mail: when it went out, or null when only the service's record says it did. */
export interface EarlierEmail {
  at: string | null;
}

type QueueFacts = Pick<RenderQueueItem, "id" | "customer" | "sent_at">;

/**
 * Whether the customer was e-mailed their video already, and when: the
 * latest send of theirs in this queue (other than `exceptItemId`), else the
 * service's "delivered" status, whose time this machine does not know.
 * Every screen and every send asks this one question.
 */
export function earlierEmail(
  customer: Pick<Customer, "id" | "video_status"> | null | undefined, queue: readonly QueueFacts[], exceptItemId?: string,
): EarlierEmail | null {
  const id = customer?.id;
  if (!id) return null;
  let latest: string | null = null;
  for (const item of queue) {
    if (item.id === exceptItemId || item.customer?.id !== id || !item.sent_at) continue;
    if (latest === null || Date.parse(item.sent_at) > Date.parse(latest)) latest = item.sent_at;
  }
  if (latest !== null) return { at: latest };
  if (customer.video_status === "delivered" || queue.some((item) => item.customer?.id === id &&
    item.id !== exceptItemId && item.customer.video_status === "delivered")) return { at: null };
  return null;
}

/** The earlier e-mail of the item's customer, not counting the item itself. */
export const earlierEmailOf = (item: QueueFacts, queue: readonly QueueFacts[]): EarlierEmail | null =>
  earlierEmail(item.customer, queue, item.id);

/** Whether the item's customer was delivered already: by the service's record, or by another item sent. */
export const customerAlreadyDelivered = (item: QueueFacts, queue: readonly QueueFacts[]): boolean =>
  earlierEmailOf(item, queue) !== null;

/** "14:32", or "17 Dec, 14:32" for another day; "" when the time is not known. */
export function emailedWhen(email: EarlierEmail, now: Date = new Date()): string {
  const when = email.at ? new Date(email.at) : null;
  if (!when || Number.isNaN(when.getTime())) return "";
  const time = when.toLocaleTimeString(undefined, { hour: "2-digit", minute: "2-digit" });
  if (when.toDateString() === now.toDateString()) return time;
  return `${when.toLocaleDateString(undefined, { day: "numeric", month: "short" })}, ${time}`;
}

/** The queue row's mark on a video for a customer who has one already. */
export function secondVideoText(email: EarlierEmail, now: Date = new Date()): string {
  const when = emailedWhen(email, now);
  return when ? `Second video — delivered ${when}` : "Second video — delivered before";
}

/** The question before a second e-mail goes out. */
export function sendAgainQuestion(name: string | undefined, email: EarlierEmail, now: Date = new Date()): string {
  const who = name || "This customer";
  const when = emailedWhen(email, now);
  const sent = when ? `${who} was e-mailed a video at ${when}.` : `${who} was e-mailed a video already.`;
  return `${sent} Sending this one e-mails them a second time.`;
}

export const SEND_AGAIN_TITLE = "Send a second video?";
export const SEND_AGAIN_BUTTON = "Send again";

export const alreadyDeliveredText = (count: number) =>
  `${count} ${count === 1 ? "customer has" : "customers have"} been delivered already — ` +
  "press Send on the row to deliver again.";

/** The batch button's count: "(3)", or "(3 · 1 second video)" when some of them have their video already. */
export function batchCountText(ready: number, secondVideos: number): string {
  return secondVideos > 0 ? `(${ready} · ${secondVideos} second video${secondVideos === 1 ? "" : "s"})` : `(${ready})`;
}
