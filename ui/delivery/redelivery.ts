// A customer who already has their video: only the operator's own Send of
// one item delivers to them again. Send All and automatic delivery leave
// such an item to the operator, so a customer never gets a second e-mail
// (say an outside-only video after a handcam-only one) unasked.
import type { RenderQueueItem } from "../queue/render_queue_item";

/** Whether the item's customer was delivered already: by the service's record, or by another item sent this day. */
export function customerAlreadyDelivered(item: RenderQueueItem, queue: readonly RenderQueueItem[]): boolean {
  const id = item.customer?.id;
  if (!id) return false;
  if (item.customer?.video_status === "delivered") return true;
  return queue.some((other) => other.id !== item.id && other.customer?.id === id && !!other.sent_at);
}

export const alreadyDeliveredText = (count: number) =>
  `${count} ${count === 1 ? "customer has" : "customers have"} been delivered already — ` +
  "press Send on the row to deliver again.";
