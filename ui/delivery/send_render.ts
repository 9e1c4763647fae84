// Delivery of rendered queue items: the customer is made sure of on the
// service, the video, reel, photos and posters are uploaded, and the service
// is asked to mark the video complete, which e-mails the customer. At most
// three sends run at once and never two for one customer; finished items can
// go out by themselves one after another.
import type { AppState } from "../core/app_store";
import { currentAuthToken } from "../core/auth_token";
import type { Customer, MarkVideoCompleteResult } from "../core/backend_records";
import { isValidEmail } from "../core/clip_helpers";
import {
  createCustomer, getUploadProgress, markVideoComplete, updateCustomerContact, uploadPhotosBatch, uploadThumbnail,
  uploadVideo,
} from "../core/commands";
import { localDateString } from "../core/local_date";
import type { StoreApi } from "../core/store_kit";
import { isAutoSendEligible } from "../queue/queue_persistence";
import type { RenderQueueItem } from "../queue/render_queue_item";
import { shareCorrectionTelemetry } from "./correction_telemetry";
import {
  classifyFailure, DeliveryNotSentError, deliveryFailureText, deliveryStateLabel, isDeliveryAcknowledged, PhotosNotDeliveredError,
  photosNotDeliveredText, SESSION_EXPIRED_TEXT, sendFailureTexts,
} from "./delivery_failure";
import { customerAlreadyDelivered } from "./redelivery";
import { sendCheck, shortClipWarning } from "./send_checks";
import { watchUploadStall } from "./upload_watch";

export type SendMode = "manual" | "auto";

export interface DeliveryState {
  /** The item whose photos are being reviewed; the photo review is open while set. */
  photoReviewRenderId: string | null;
  /** The address typed on the queue row, carried through the review. */
  photoReviewManualEmail?: string;
  /** The item whose Send waits for the operator's answer (a customer e-mailed already, a clip too short). */
  sendCheckRenderId: string | null;
  /** The address typed on the queue row, carried through the question. */
  sendCheckManualEmail?: string;
}

export interface DeliveryActions {
  sendRender(renderId: string, manualEmail?: string, mode?: SendMode): Promise<boolean>;
  /** The operator's Send on a row: asks first when there is something to tell (see sendCheck), then reviews photos, then sends. */
  requestSendRender(renderId: string, manualEmail?: string): void;
  confirmSendCheck(): void;
  cancelSendCheck(): void;
  confirmPhotoReviewSend(photos: string[], photosPurchasedUpfront?: boolean): Promise<boolean>;
  cancelPhotoReview(): void;
  maybeAutoSendNext(): void;
  retryRender(renderId: string): void;
}

type StoreSet = StoreApi<AppState>["setState"];
type StoreGet = () => AppState;

export const MAX_SENDS = 3;
export const UPLOAD_POLL_MS = 500;
export const RENDER_RETRY_MS = 100;

const AUTO_SIGN_IN_TEXT = "Sign in to auto-deliver the day’s rendered videos.";
export const alreadyUploadingText = (name: string | undefined) =>
  `${name ? `${name}'s` : "This customer's"} video is already uploading. It will finish on its own.`;
export const sendQueuedText = `${MAX_SENDS} videos are uploading — this one is queued and will start automatically.`;

// The module's working state, for this run only.
const activeSends = new Set<string>();
const activeSendCustomers = new Set<string>();
const pendingSends: string[] = [];
const lastDeliveryStates = new Map<string, string>();
let uploadProgressPoll: ReturnType<typeof setInterval> | null = null;

/** Forgets all sends (tests, and a new store). */
export function resetDelivery(): void {
  activeSends.clear();
  activeSendCustomers.clear();
  pendingSends.length = 0;
  lastDeliveryStates.clear();
  if (uploadProgressPoll !== null) clearInterval(uploadProgressPoll);
  uploadProgressPoll = null;
}

/** The last delivery state the service reported for the item in this run. */
export const lastDeliveryState = (renderId: string): string | undefined => lastDeliveryStates.get(renderId);
/** Whether the item waits for a free send slot. */
export const isSendPending = (renderId: string): boolean => pendingSends.includes(renderId);
export const activeSendCount = (): number => activeSends.size;

const customerKey = (item: RenderQueueItem) => item.customer?.id || `render:${item.id}`;

function without<K extends keyof RenderQueueItem>(item: RenderQueueItem, ...keys: K[]): RenderQueueItem {
  const copy = { ...item };
  for (const key of keys) delete copy[key];
  return copy;
}

export function deliveryActions(set: StoreSet, get: StoreGet): DeliveryActions {
  const find = (id: string) => get().renderQueue.find((item) => item.id === id);
  const update = (id: string, change: (item: RenderQueueItem) => RenderQueueItem) =>
    set((state) => ({ renderQueue: state.renderQueue.map((item) => (item.id === id ? change(item) : item)) }));
  const toast = (type: "error" | "info", message: string) => get().addNotification({ type, message });

  const pollUploads = async () => {
    const uploading = get().renderQueue.filter((item) => item.status === "Uploading" && item.upload_progress_id);
    if (uploading.length === 0) return;
    try {
      const answers = await Promise.all(uploading.map((item) => getUploadProgress(item.upload_progress_id!)));
      const changed = new Map<string, number>();
      uploading.forEach((item, index) => {
        const progress = Math.min(100, Math.max(0, Math.round(answers[index].percent)));
        if (progress !== item.progress) changed.set(item.id, progress);
      });
      if (changed.size === 0) return;
      set((state) => ({
        renderQueue: state.renderQueue.map((item) =>
          changed.has(item.id) && item.status === "Uploading" ? { ...item, progress: changed.get(item.id)! } : item),
      }));
    } catch {
      // The next tick asks again.
    }
  };

  const startUploadPoll = () => {
    if (uploadProgressPoll === null) uploadProgressPoll = setInterval(() => void pollUploads(), UPLOAD_POLL_MS);
  };
  const stopUploadPollWhenIdle = () => {
    if (activeSends.size > 0 || uploadProgressPoll === null) return;
    clearInterval(uploadProgressPoll);
    uploadProgressPoll = null;
  };

  /** Starts the waiting sends that now have a slot; each claims it before the next is looked at. */
  const startQueuedSends = () => {
    while (pendingSends.length > 0 && activeSends.size < MAX_SENDS) {
      const next = find(pendingSends[0]);
      if (!next || next.status !== "Complete") {
        pendingSends.shift();
        continue;
      }
      if (activeSends.has(next.id) || activeSendCustomers.has(customerKey(next))) break;
      pendingSends.shift();
      void get().sendRender(next.id, undefined, "manual");
    }
  };

  /** The customer the service knows, with the address to notify. */
  const ensureCustomer = async (item: RenderQueueItem, email: string, manualEmail: string, token: string) => {
    let customer = item.customer;
    const jumpDate = () => customer?.jump_date || localDateString();
    const replace = (next: Customer) => {
      customer = next;
      update(item.id, (current) => ({ ...current, customer: next }));
    };
    if (!customer?.id || customer.id.startsWith("manual_")) {
      replace(await createCustomer(customer?.name || "Unknown Customer", email || undefined, token, jumpDate()));
    }
    if (manualEmail && manualEmail !== customer!.email) {
      try {
        replace(await updateCustomerContact(customer!.id, manualEmail, token));
      } catch (failure) {
        const { kind, text } = classifyFailure(failure);
        if (kind !== "other" || !/404|not found/i.test(text)) throw failure;
        // The service no longer knows this customer: one with the typed address takes its place.
        replace(await createCustomer(customer?.name || "Unknown Customer", manualEmail, token, jumpDate()));
      }
    }
    return customer!;
  };

  const send = async (item: RenderQueueItem, manualEmail: string, email: string, mode: SendMode, prefix: string) => {
    const expectsNotification = email !== "";
    const token = currentAuthToken();
    if (!token) {
      update(item.id, (current) => ({ ...without(current, "upload_progress_id"), status: "Failed", error: prefix + SESSION_EXPIRED_TEXT }));
      toast("error", prefix + SESSION_EXPIRED_TEXT);
      return false;
    }
    const progressId = `render:${item.id}:${Date.now().toString(36)}`;
    update(item.id, (current) =>
      current.uploaded_video_url
        ? { ...without(current, "upload_progress_id"), status: "Uploading", progress: 100 }
        : { ...current, status: "Uploading", progress: 0, upload_progress_id: progressId });
    console.log("[sendRender] start", {
      renderId: item.id, customerId: item.customer?.id, expectsNotification, hasUploadedVideo: !!item.uploaded_video_url,
      hasUploadedSocial: !!item.uploaded_social_video_url, selectedPhotoCount: item.selected_photos?.length ?? 0,
    });

    const customer = await ensureCustomer(item, email, manualEmail, token);
    startUploadPoll();

    let videoUrl = item.uploaded_video_url;
    if (!videoUrl) {
      const uploaded = await watchUploadStall(uploadVideo(customer.id, item.output_path, token, progressId), progressId);
      if (!uploaded.success) throw new Error("Upload returned unsuccessful");
      videoUrl = uploaded.video_url;
      update(item.id, (current) => ({ ...current, uploaded_video_url: current.uploaded_video_url ?? uploaded.video_url }));
    }

    let socialUrl = item.uploaded_social_video_url;
    if (!socialUrl && item.social_output_path) {
      const socialId = `${progressId}:social`;
      update(item.id, (current) => ({ ...current, progress: 0, upload_progress_id: socialId }));
      const uploaded = await watchUploadStall(uploadVideo(customer.id, item.social_output_path, token, socialId), socialId);
      if (!uploaded.success) throw new Error("Social upload returned unsuccessful");
      socialUrl = uploaded.video_url;
      update(item.id, (current) => ({ ...current, uploaded_social_video_url: uploaded.video_url }));
    }

    if (item.selected_photos?.length && !item.uploaded_photos_at) {
      try {
        await uploadPhotosBatch(customer.id, item.selected_photos, token, item.photos_purchased_upfront ?? false);
        update(item.id, (current) => ({ ...current, uploaded_photos_at: new Date().toISOString() }));
      } catch (failure) {
        // The customer would get the e-mail without the photos meant for it:
        // the completion waits, and Retry sends the photos first.
        console.warn("Photo upload failed; the delivery waits for the photos:", failure);
        throw new PhotosNotDeliveredError(photosNotDeliveredText(classifyFailure(failure).text));
      }
    }

    const renotify = !!item.complete_acknowledged_at && expectsNotification && !item.sent_at && manualEmail !== "" &&
      !isValidEmail(item.customer?.email);
    let result: MarkVideoCompleteResult | undefined;
    if (!item.complete_acknowledged_at || renotify) {
      let posterUrl = item.uploaded_thumbnail_url;
      if (!posterUrl && item.thumbnail_path) {
        try {
          posterUrl = (await uploadThumbnail(customer.id, item.thumbnail_path, "poster", token)).video_url;
          update(item.id, (current) => ({ ...current, uploaded_thumbnail_url: posterUrl }));
        } catch (failure) {
          console.warn("Poster thumbnail upload failed, delivering without poster:", failure);
        }
      }
      let emailPosterUrl = item.uploaded_email_thumbnail_url;
      if (!emailPosterUrl && item.email_thumbnail_path) {
        try {
          emailPosterUrl = (await uploadThumbnail(customer.id, item.email_thumbnail_path, "email", token)).video_url;
          update(item.id, (current) => ({ ...current, uploaded_email_thumbnail_url: emailPosterUrl }));
        } catch (failure) {
          console.warn("Email thumbnail upload failed, delivering without email poster:", failure);
        }
      }
      // Forced only for the operator's own re-delivery; otherwise the service keeps a customer from getting the same video twice.
      const force = expectsNotification && mode === "manual" && customerAlreadyDelivered(item, get().renderQueue);
      result = await markVideoComplete(customer.id, videoUrl, token, socialUrl, force, posterUrl, emailPosterUrl);
    }

    if (result?.delivery_state) lastDeliveryStates.set(item.id, result.delivery_state);
    const acknowledged = isDeliveryAcknowledged(result, expectsNotification);
    if (result) {
      const answered = result;
      update(item.id, (current) => {
        const next = { ...current, customer: answered.customer ?? current.customer };
        if (acknowledged) next.complete_acknowledged_at = current.complete_acknowledged_at ?? new Date().toISOString();
        return next;
      });
    }
    if (!acknowledged) throw new DeliveryNotSentError(deliveryFailureText(result!));

    // Only a notification on its way (or one the customer already had)
    // counts as delivered; an acknowledged upload without one waits for an address.
    const delivered = !!result && (result.notification_enqueued || result.delivery_state === "already_delivered");
    update(item.id, (current) => {
      const next: RenderQueueItem = { ...without(current, "upload_progress_id", "error"), status: "Complete", progress: 100 };
      const sentAt = current.sent_at ?? (delivered ? new Date().toISOString() : undefined);
      if (sentAt) next.sent_at = sentAt;
      else if (mode === "auto") next.auto_send = false; // nothing more to send by itself; it waits for the operator
      if (result?.customer) next.customer = result.customer;
      return next;
    });
    console.log(`[sendRender] done ${item.id}: ${deliveryStateLabel(result?.delivery_state) ?? "no new delivery state"}`);
    void shareCorrectionTelemetry(item, set, get).catch(() => {});
    return true;
  };

  /** The photo review when the item has photos, else the send itself. */
  const reviewThenSend = (renderId: string, manualEmail: string | undefined) => {
    const item = find(renderId);
    const photos = item?.imported_photos?.length ? item.imported_photos : item?.selected_photos;
    if (!item || !photos?.length) {
      void get().sendRender(renderId, manualEmail, "manual");
      return;
    }
    set({ photoReviewRenderId: renderId, photoReviewManualEmail: manualEmail });
  };

  const actions: DeliveryActions = {
    async sendRender(renderId, manualEmail, mode = "manual") {
      if (activeSends.has(renderId)) return false;
      const item = find(renderId);
      if (!item || item.status !== "Complete") {
        const waiting = pendingSends.indexOf(renderId);
        if (waiting >= 0) pendingSends.splice(waiting, 1);
        return false;
      }
      const key = customerKey(item);
      if (activeSendCustomers.has(key)) {
        toast("error", alreadyUploadingText(item.customer?.name));
        return false;
      }
      if (activeSends.size >= MAX_SENDS) {
        if (mode === "manual" && !pendingSends.includes(renderId)) {
          pendingSends.push(renderId);
          toast("info", sendQueuedText);
        }
        return false;
      }

      const typed = (manualEmail ?? "").trim();
      const email = typed || (item.customer?.email ?? "").trim();
      const prefix = mode === "auto" ? `Auto-delivery failed for ${item.customer?.name || "customer"} — tap Retry. ` : "";

      activeSends.add(renderId);
      activeSendCustomers.add(key);
      const waiting = pendingSends.indexOf(renderId);
      if (waiting >= 0) pendingSends.splice(waiting, 1);
      try {
        return await send(item, typed, email, mode, prefix);
      } catch (failure) {
        const { kind, text } = classifyFailure(failure);
        const texts = sendFailureTexts(kind, prefix, text);
        update(renderId, (current) => ({ ...without(current, "upload_progress_id"), status: "Failed", error: texts.error }));
        toast("error", texts.toast);
        return false;
      } finally {
        activeSends.delete(renderId);
        activeSendCustomers.delete(key);
        stopUploadPollWhenIdle();
        startQueuedSends();
        get().maybeAutoSendNext();
      }
    },

    requestSendRender(renderId, manualEmail) {
      const item = find(renderId);
      if (item && sendCheck(item, get().renderQueue)) {
        set({ sendCheckRenderId: renderId, sendCheckManualEmail: manualEmail });
        return;
      }
      reviewThenSend(renderId, manualEmail);
    },

    confirmSendCheck() {
      const { sendCheckRenderId: renderId, sendCheckManualEmail: manualEmail } = get();
      set({ sendCheckRenderId: null, sendCheckManualEmail: undefined });
      if (renderId) reviewThenSend(renderId, manualEmail);
    },

    cancelSendCheck() {
      set({ sendCheckRenderId: null, sendCheckManualEmail: undefined });
    },

    async confirmPhotoReviewSend(photos, photosPurchasedUpfront) {
      const { photoReviewRenderId: renderId, photoReviewManualEmail: manualEmail } = get();
      if (!renderId) return false;
      set((state) => ({
        photoReviewRenderId: null,
        photoReviewManualEmail: undefined,
        renderQueue: state.renderQueue.map((item) => {
          if (item.id !== renderId) return item;
          const next = { ...without(item, "uploaded_photos_at"), selected_photos: [...photos] };
          if (photosPurchasedUpfront !== undefined) next.photos_purchased_upfront = photosPurchasedUpfront;
          return next;
        }),
      }));
      return get().sendRender(renderId, manualEmail, "manual");
    },

    cancelPhotoReview() {
      set({ photoReviewRenderId: null, photoReviewManualEmail: undefined });
    },

    maybeAutoSendNext() {
      for (;;) {
        if (activeSends.size > 0) return;
        const next = get().renderQueue.find((item) => item.status === "Complete" && item.auto_send === true && !item.sent_at);
        if (!next) return;
        if (!currentAuthToken()) {
          toast("error", AUTO_SIGN_IN_TEXT);
          return;
        }
        if (customerAlreadyDelivered(next, get().renderQueue)) {
          console.warn(`[maybeAutoSendNext] ${next.customer?.name || "Unknown"} was delivered already — render ${next.id} ` +
            "waits for the operator to send it");
          update(next.id, (item) => ({ ...item, auto_send: false }));
          continue;
        }
        if (shortClipWarning(next)) {
          console.warn(`[maybeAutoSendNext] render ${next.id} (${next.customer?.name || "Unknown"}) holds a clip under the ` +
            "shortest the editor allows — it waits for the operator to check and send it");
          update(next.id, (item) => ({ ...item, auto_send: false }));
          continue;
        }
        if (!isAutoSendEligible(next)) {
          console.warn(`[maybeAutoSendNext] render ${next.id} (${next.customer?.name || "Unknown"}) is no longer ` +
            "auto-send eligible — clearing the flag; it stays for manual review");
          update(next.id, (item) => ({ ...item, auto_send: false }));
          continue;
        }
        void get().sendRender(next.id, undefined, "auto");
        return;
      }
    },

    retryRender(renderId) {
      const item = find(renderId);
      if (!item || item.status !== "Failed") return;
      if (!item.completed_at) {
        update(renderId, (current) => ({ ...without(current, "error", "upload_progress_id"), status: "Queued", progress: 0 }));
        setTimeout(() => get().startNextRender(), RENDER_RETRY_MS);
      } else {
        update(renderId, (current) => ({ ...without(current, "error", "upload_progress_id"), status: "Complete" }));
      }
    },
  };
  return actions;
}

/** The store's initial delivery keys. */
export const initialDelivery = (): DeliveryState => ({ photoReviewRenderId: null, sendCheckRenderId: null });
