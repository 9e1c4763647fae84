// How a failed send is worded for the operator. The core marks the
// rejections of its delivery commands with their kind ("[sign-in] ",
// "[network] "); the page's own failures are typed errors. Only these decide
// the class, so a "401" inside a path or a byte count changes nothing.
import type { MarkVideoCompleteResult } from "../core/backend_records";
import { errorText } from "../core/error_text";

export const SESSION_EXPIRED_TEXT = "Session expired. Sign in again, then tap Retry to send this saved render.";
export const STALLED_TEXT =
  "Upload stalled — no progress for too long. Your rendered video is saved locally; tap Retry when the connection improves.";

/** The kind marks the core puts before a delivery command's rejection text. */
export const CORE_KIND_MARKS = { "sign-in": "[sign-in] ", network: "[network] " } as const;

export type FailureClass = "sign-in" | "network" | "delivery" | "other";

/** The service kept the upload but did not notify the customer. */
export class DeliveryNotSentError extends Error {}
/** The upload made no byte progress for too long. */
export class UploadStalledError extends Error {}
/** The photos did not reach the customer; the video waits for them. */
export class PhotosNotDeliveredError extends Error {}

export interface ClassifiedFailure {
  kind: FailureClass;
  /** The failure's text as the operator reads it, without the core's kind mark. */
  text: string;
}

export function classifyFailure(failure: unknown): ClassifiedFailure {
  if (failure instanceof DeliveryNotSentError || failure instanceof PhotosNotDeliveredError) {
    return { kind: "delivery", text: failure.message };
  }
  if (failure instanceof UploadStalledError) return { kind: "network", text: failure.message };
  const text = errorText(failure);
  for (const [kind, mark] of Object.entries(CORE_KIND_MARKS) as [FailureClass, string][]) {
    if (text.startsWith(mark)) return { kind, text: text.slice(mark.length) };
  }
  return { kind: "other", text };
}

/** The item's error and the toast for a failed send. */
export function sendFailureTexts(kind: FailureClass, prefix: string, text: string): { error: string; toast: string } {
  switch (kind) {
    case "sign-in":
      return { error: prefix + SESSION_EXPIRED_TEXT, toast: prefix + SESSION_EXPIRED_TEXT };
    case "network":
      return {
        error: `${prefix}Upload failed (network issue): ${text}. Your rendered video is saved locally — tap Retry when you have a better connection.`,
        toast: `${prefix}Upload failed — video saved locally. Retry when connection improves.`,
      };
    case "delivery":
      return { error: prefix + text, toast: prefix + text };
    default:
      return { error: `${prefix}Send failed: ${text}`, toast: `${prefix}Failed to send: ${text}` };
  }
}

/** Whether the service took the delivery as done (no answer: the completion was not needed). */
export function isDeliveryAcknowledged(result: MarkVideoCompleteResult | undefined, expectsNotification: boolean): boolean {
  if (!result) return true;
  if (result.retryable || result.delivery_state === "notification_failed_retryable") return false;
  if (expectsNotification) return result.notification_enqueued || result.delivery_state === "already_delivered";
  return true;
}

export function deliveryFailureText(result: MarkVideoCompleteResult): string {
  const reason = (result.delivery_error ?? "").trim();
  return reason
    ? `Video uploaded, but the delivery notification was not sent. Reason: ${reason}. Tap Retry to finish delivery.`
    : "Video uploaded, but the delivery notification was not sent. Tap Retry to finish delivery.";
}

export const photosNotDeliveredText = (reason: string) =>
  `Video uploaded, but the photos could not be delivered: ${reason}. Tap Retry to finish delivery, ` +
  "or leave the photos out in the photo review.";

const DELIVERY_LABELS: Record<string, string> = {
  notification_queued: "Email queued for delivery",
  notification_queued_force: "Email queued for delivery",
  already_delivered: "Customer already received this video",
  uploaded_no_contact: "Uploaded — no email on file yet",
};

/** The queue row's label for a delivery state; none for other states. */
export const deliveryStateLabel = (state: string | undefined | null): string | undefined =>
  state && Object.hasOwn(DELIVERY_LABELS, state) ? DELIVERY_LABELS[state] : undefined;
