// Sending rendered items against the fake core with fake timers: the send
// slots and the waiting list, customers on the service, the stall watch,
// delivery states and retries, automatic sending and the photo review.
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { MarkVideoCompleteResult, UploadResult } from "../core/backend_records";
import { deferred, fakeBackend } from "../core/testing/fake_backend";
import { authStore } from "../core/auth_store";
import { useAppStore } from "../core/app_store";
import {
  classifyFailure, DeliveryNotSentError, deliveryStateLabel, PhotosNotDeliveredError, SESSION_EXPIRED_TEXT,
  sendFailureTexts, STALLED_TEXT, UploadStalledError,
} from "./delivery_failure";
import { lastDeliveryState, resetDelivery, sendQueuedText, UPLOAD_POLL_MS } from "./send_render";
import { STALL_CHECK_MS, STALL_LIMIT_MS } from "./upload_watch";
import {
  ANN, app, BEN, commandsCalled, customer, itemOf, jumpClip, rendered, settle, signIn, toasts, withQueue,
} from "./testing/delivery_fixture";

const answered = (more: Partial<MarkVideoCompleteResult>): MarkVideoCompleteResult => ({
  customer: ANN, notification_enqueued: true, delivery_state: "notification_queued", retryable: false,
  delivery_error: null, ...more,
});

beforeEach(() => {
  vi.useFakeTimers();
  for (const channel of ["log", "warn", "error"] as const) vi.spyOn(console, channel).mockImplementation(() => {});
  signIn();
});
afterEach(() => {
  resetDelivery();
  vi.useRealTimers();
  vi.restoreAllMocks();
});

describe("send slots", () => {
  it("runs three sends, queues the fourth once with a toast, and starts it when a slot frees", async () => {
    const people = ["a", "b", "c", "d"].map((id) => customer(id, id.toUpperCase(), `${id}@dz.test`));
    withQueue(...people.map((who) => rendered(`r_${who.id}`, who, { social_output_path: undefined })));
    const uploads = new Map<string, ReturnType<typeof deferred<UploadResult>>>();
    fakeBackend.answer("upload_video", (args: Record<string, unknown>) => {
      const upload = deferred<UploadResult>();
      uploads.set(String(args.customerId), upload);
      return upload.promise;
    });

    const results = people.map((who) => app().sendRender(`r_${who.id}`));
    void app().sendRender("r_d"); // a second click on the waiting one
    await settle();
    expect(fakeBackend.callsOf("upload_video").map((args) => args.customerId)).toEqual(["a", "b", "c"]);
    expect(toasts()).toEqual([{ type: "info", message: sendQueuedText }]);
    expect(sendQueuedText).toBe("3 videos are uploading — this one is queued and will start automatically.");
    expect(await results[3]).toBe(false);
    expect(itemOf("r_d").status).toBe("Complete");

    uploads.get("b")!.resolve({ success: true, video_url: "https://media.test/b.mp4" });
    await settle();
    expect(await results[1]).toBe(true);
    expect(itemOf("r_b")).toMatchObject({ status: "Complete", sent_at: expect.any(String) });
    expect(fakeBackend.callsOf("upload_video").map((args) => args.customerId)).toEqual(["a", "b", "c", "d"]);
    expect(itemOf("r_d").status).toBe("Uploading");
  });

  it("refuses a second send for the same customer", async () => {
    withQueue(rendered("r1", ANN), rendered("r2", ANN));
    fakeBackend.answer("upload_video", () => new Promise(() => {}));
    void app().sendRender("r1");
    expect(await app().sendRender("r2")).toBe(false);
    expect(toasts()).toEqual([{ type: "error", message: "Ann's video is already uploading. It will finish on its own." }]);
    expect(itemOf("r2").status).toBe("Complete");
  });
});

describe("the customer on the service", () => {
  it("creates a customer entered by hand before the upload and carries the service's record", async () => {
    const handMade = customer("manual_17", "Cleo", "cleo@dz.test", { jump_date: "2026-06-02" });
    withQueue(rendered("r1", handMade));
    expect(await app().sendRender("r1")).toBe(true);
    expect(fakeBackend.callsOf("create_customer")).toEqual([
      { name: "Cleo", email: "cleo@dz.test", authToken: "token-1", jumpDate: "2026-06-02" },
    ]);
    const created = fakeBackend.customers.find((known) => known.name === "Cleo")!;
    expect(fakeBackend.callsOf("upload_video")[0].customerId).toBe(created.id);
    expect(itemOf("r1").customer?.id).toBe(created.id);
  });

  it("creates a new customer with the typed address when the service no longer knows the old one", async () => {
    const gone = customer("c404", "Dana", "");
    withQueue(rendered("r1", gone));
    expect(await app().sendRender("r1", " dana@dz.test ")).toBe(true);
    expect(fakeBackend.callsOf("update_customer_contact")).toEqual([{ customerId: "c404", email: "dana@dz.test", authToken: "token-1" }]);
    expect(fakeBackend.callsOf("create_customer")).toMatchObject([{ name: "Dana", email: "dana@dz.test" }]);
    expect(itemOf("r1").customer?.email).toBe("dana@dz.test");
    expect(fakeBackend.callsOf("mark_video_complete")[0]).toMatchObject({ forceNotify: false });
  });
});

describe("uploads", () => {
  it("fails a stalled upload after 120 s without progress, and Retry sends it with a new upload", async () => {
    withQueue(rendered("r1", ANN));
    fakeBackend.answer("upload_video", () => new Promise(() => {}));
    const send = app().sendRender("r1");
    await settle();
    const progressId = String(fakeBackend.callsOf("upload_video")[0].progressId);
    expect(progressId).toMatch(/^render:r1:[0-9a-z]+$/);
    fakeBackend.setUploadProgress(progressId, 1000, 10_000);
    await settle(STALL_CHECK_MS);
    fakeBackend.setUploadProgress(progressId, 4000, 10_000);
    await settle(STALL_CHECK_MS * 2);
    expect(itemOf("r1").progress).toBe(40);
    await settle(STALL_LIMIT_MS - STALL_CHECK_MS * 2);
    expect(itemOf("r1").status).toBe("Uploading");
    await settle(STALL_CHECK_MS * 2);
    expect(await send).toBe(false);
    const texts = sendFailureTexts("network", "", STALLED_TEXT);
    expect(itemOf("r1")).toMatchObject({ status: "Failed", error: texts.error });
    expect(itemOf("r1").upload_progress_id).toBeUndefined();
    expect(toasts()).toEqual([{ type: "error", message: "Upload failed — video saved locally. Retry when connection improves." }]);

    app().retryRender("r1");
    expect(itemOf("r1")).toMatchObject({ status: "Complete" });
    expect(itemOf("r1").error).toBeUndefined();
    fakeBackend.answer("upload_video", { success: true, video_url: "https://media.test/r1.mp4" });
    expect(await app().sendRender("r1")).toBe(true);
    expect(fakeBackend.callsOf("upload_video")).toHaveLength(3); // the video again, then the reel
    expect(fakeBackend.callsOf("upload_video")[1].progressId).not.toBe(progressId);
  });

  it("uploads video, reel, photos and posters and asks for the completion with their addresses", async () => {
    withQueue(rendered("r1", ANN, { selected_photos: ["/p/1.jpg", "/p/2.jpg"], photos_purchased_upfront: true }));
    expect(await app().sendRender("r1")).toBe(true);
    expect(fakeBackend.callsOf("upload_photos_batch")).toEqual([
      { customerId: "c1", photoPaths: ["/p/1.jpg", "/p/2.jpg"], authToken: "token-1", photosPurchasedUpfront: true },
    ]);
    expect(fakeBackend.callsOf("upload_thumbnail").map((args) => args.variant)).toEqual(["poster", "email"]);
    expect(fakeBackend.callsOf("mark_video_complete")).toEqual([{
      customerId: "c1", videoUrl: "https://media.sorvane.test/videos/c1.mp4", authToken: "token-1",
      socialVideoUrl: "https://media.sorvane.test/videos/c1.mp4", forceNotify: false,
      thumbnailUrl: "https://media.sorvane.test/thumbnails/c1_poster.jpg",
      emailThumbnailUrl: "https://media.sorvane.test/thumbnails/c1_email.jpg",
    }]);
    expect(itemOf("r1")).toMatchObject({
      status: "Complete", progress: 100, uploaded_photos_at: expect.any(String), sent_at: expect.any(String),
      complete_acknowledged_at: expect.any(String),
    });
    expect(deliveryStateLabel(lastDeliveryState("r1"))).toBe("Email queued for delivery");
  });

  it("a refused photo registration holds the completion back, says so, and Retry finishes it", async () => {
    withQueue(rendered("r1", ANN, { selected_photos: ["/p/1.jpg"] }));
    fakeBackend.fail("upload_photos_batch", "Failed to register photos (422 Unprocessable Entity): bad urls");
    expect(await app().sendRender("r1")).toBe(false);
    expect(fakeBackend.callsOf("mark_video_complete")).toEqual([]);
    const error = "Video uploaded, but the photos could not be delivered: Failed to register photos (422 Unprocessable " +
      "Entity): bad urls. Tap Retry to finish delivery, or leave the photos out in the photo review.";
    expect(itemOf("r1")).toMatchObject({ status: "Failed", error, uploaded_video_url: expect.any(String) });
    expect(itemOf("r1").sent_at).toBeUndefined();

    fakeBackend.answer("upload_photos_batch", ["https://media.test/1.jpg"]);
    app().retryRender("r1");
    expect(await app().sendRender("r1")).toBe(true);
    expect(fakeBackend.callsOf("upload_video")).toHaveLength(2); // video and reel, once each
    expect(fakeBackend.callsOf("mark_video_complete")).toHaveLength(1);
    expect(itemOf("r1").sent_at).toBeDefined();
  });

  it("keeps the upload progress of a running send in the item", async () => {
    withQueue(rendered("r1", ANN, { social_output_path: undefined }));
    const upload = deferred<UploadResult>();
    fakeBackend.answer("upload_video", () => upload.promise);
    void app().sendRender("r1");
    await settle();
    fakeBackend.setUploadProgress(itemOf("r1").upload_progress_id!, 2549, 10_000);
    await settle(UPLOAD_POLL_MS);
    expect(itemOf("r1").progress).toBe(25);
    upload.resolve({ success: true, video_url: "https://media.test/r1.mp4" });
    await settle();
    expect(itemOf("r1").progress).toBe(100);
  });
});

describe("delivery states", () => {
  it("a retryable completion fails with the delivery text, keeps the uploads, and Retry repeats only the completion", async () => {
    withQueue(rendered("r1", ANN));
    fakeBackend.fail("upload_thumbnail", "Thumbnail upload failed (503 Service Unavailable)");
    fakeBackend.answer("mark_video_complete", answered({
      notification_enqueued: false, delivery_state: "notification_failed_retryable", retryable: true,
      delivery_error: "SmtpError: mailbox busy",
    }));
    expect(await app().sendRender("r1")).toBe(false);
    const text = "Video uploaded, but the delivery notification was not sent. Reason: SmtpError: mailbox busy. Tap Retry to finish delivery.";
    expect(itemOf("r1")).toMatchObject({ status: "Failed", error: text, uploaded_video_url: expect.any(String), uploaded_social_video_url: expect.any(String) });
    expect(itemOf("r1").complete_acknowledged_at).toBeUndefined();
    expect(toasts()).toEqual([{ type: "error", message: text }]);

    fakeBackend.calls = [];
    fakeBackend.answer("upload_thumbnail", { success: true, video_url: "https://media.test/poster.jpg" });
    fakeBackend.answer("mark_video_complete", answered({}));
    app().retryRender("r1");
    expect(await app().sendRender("r1")).toBe(true);
    expect(commandsCalled()).toEqual(["upload_thumbnail", "upload_thumbnail", "mark_video_complete"]);
    expect(itemOf("r1").sent_at).toBeDefined();
  });

  it("without any address: no notification asked, acknowledged but not sent, and a re-send without an address stays unsent", async () => {
    const quiet = customer("c3", "Eli", "");
    withQueue(rendered("r1", quiet));
    fakeBackend.answer("mark_video_complete", answered({ customer: quiet, notification_enqueued: false, delivery_state: "uploaded_no_contact" }));
    expect(await app().sendRender("r1")).toBe(true);
    expect(fakeBackend.callsOf("mark_video_complete")[0]).toMatchObject({ forceNotify: false });
    expect(itemOf("r1")).toMatchObject({ status: "Complete", complete_acknowledged_at: expect.any(String) });
    expect(itemOf("r1").sent_at).toBeUndefined();
    expect(deliveryStateLabel(lastDeliveryState("r1"))).toBe("Uploaded — no email on file yet");

    // Sending again without a new address skips the completion; nobody was e-mailed, so it is still not sent.
    expect(await app().sendRender("r1")).toBe(true);
    expect(fakeBackend.callsOf("mark_video_complete")).toHaveLength(1);
    expect(itemOf("r1").sent_at).toBeUndefined();

    // With an address typed on the row, the completion is asked again and the customer is notified.
    fakeBackend.customers = [...fakeBackend.customers, quiet];
    fakeBackend.answer("mark_video_complete", answered({ customer: { ...quiet, email: "eli@dz.test" } }));
    expect(await app().sendRender("r1", "eli@dz.test")).toBe(true);
    expect(fakeBackend.callsOf("mark_video_complete")[1]).toMatchObject({ forceNotify: false });
    expect(itemOf("r1").sent_at).toBeDefined();
  });

  it("without a sign-in token the item fails at once and nothing is uploaded", async () => {
    withQueue(rendered("r1", ANN));
    authStore.setState({ authToken: null });
    expect(await app().sendRender("r1")).toBe(false);
    expect(itemOf("r1")).toMatchObject({ status: "Failed", error: SESSION_EXPIRED_TEXT });
    expect(commandsCalled()).toEqual([]);
    expect(toasts()).toEqual([{ type: "error", message: SESSION_EXPIRED_TEXT }]);
  });
});

describe("failure classes", () => {
  const prefix = "Auto-delivery failed for Ann — tap Retry. ";
  it.each([
    ["[sign-in] Session expired while trying to upload video. Sign in again, then retry.", "sign-in",
      prefix + SESSION_EXPIRED_TEXT, prefix + SESSION_EXPIRED_TEXT],
    ["[network] Network error: timeout: Operation timed out", "network",
      `${prefix}Upload failed (network issue): Network error: timeout: Operation timed out. Your rendered video is saved locally — tap Retry when you have a better connection.`,
      `${prefix}Upload failed — video saved locally. Retry when connection improves.`],
    [new UploadStalledError(STALLED_TEXT), "network",
      `${prefix}Upload failed (network issue): ${STALLED_TEXT}. Your rendered video is saved locally — tap Retry when you have a better connection.`,
      `${prefix}Upload failed — video saved locally. Retry when connection improves.`],
    [new DeliveryNotSentError("Video uploaded, but the delivery notification was not sent. Tap Retry to finish delivery."), "delivery",
      `${prefix}Video uploaded, but the delivery notification was not sent. Tap Retry to finish delivery.`,
      `${prefix}Video uploaded, but the delivery notification was not sent. Tap Retry to finish delivery.`],
    [new PhotosNotDeliveredError("photos"), "delivery", `${prefix}photos`, `${prefix}photos`],
    // A "401" in a path and a "network" folder are not the failure's kind.
    ["Rendered video file not found: /renders/401/network.mp4. The file may have been moved or deleted.", "other",
      `${prefix}Send failed: Rendered video file not found: /renders/401/network.mp4. The file may have been moved or deleted.`,
      `${prefix}Failed to send: Rendered video file not found: /renders/401/network.mp4. The file may have been moved or deleted.`],
  ])("%s is a %s failure", (failure, kind, error, toast) => {
    const classified = classifyFailure(failure);
    expect(classified.kind).toBe(kind);
    expect(sendFailureTexts(classified.kind, prefix, classified.text)).toEqual({ error, toast });
  });

  it("an automatic send words its failure for the operator with the customer's name", async () => {
    withQueue(rendered("r1", ANN, { auto_send: true }));
    fakeBackend.fail("upload_video", "[sign-in] Session expired while trying to upload video. Sign in again, then retry.");
    expect(await app().sendRender("r1", undefined, "auto")).toBe(false);
    expect(itemOf("r1").error).toBe(prefix + SESSION_EXPIRED_TEXT);
  });
});

describe("automatic sending", () => {
  it("sends eligible items one after another and clears the flag of one that is no longer eligible", async () => {
    withQueue(
      rendered("r1", customer("c9", "Fay", "not-an-address"), { auto_send: true }),
      rendered("r2", ANN, { auto_send: true }),
      rendered("r3", BEN, { auto_send: true }),
    );
    app().maybeAutoSendNext();
    await settle();
    await settle();
    expect(itemOf("r1").auto_send).toBe(false);
    expect(itemOf("r2").sent_at).toBeDefined();
    expect(itemOf("r3").sent_at).toBeDefined();
    expect(fakeBackend.callsOf("mark_video_complete").map((args) => args.customerId)).toEqual(["c1", "c2"]);
  });

  it("never delivers by itself to a customer who has their video already", async () => {
    withQueue(rendered("r1", ANN, { sent_at: "2026-06-01T10:06:00.000Z" }), rendered("r2", ANN, { auto_send: true }));
    app().maybeAutoSendNext();
    await settle();
    expect(itemOf("r2")).toMatchObject({ auto_send: false });
    expect(itemOf("r2").sent_at).toBeUndefined();
    expect(fakeBackend.callsOf("mark_video_complete")).toEqual([]);
  });

  it("asks to sign in when nobody is signed in", () => {
    withQueue(rendered("r1", ANN, { auto_send: true }));
    authStore.setState({ authToken: null });
    app().maybeAutoSendNext();
    expect(toasts()).toEqual([{ type: "error", message: "Sign in to auto-deliver the day’s rendered videos." }]);
  });
});

describe("photo review", () => {
  it("opens for an item with photos; cancelling sends nothing, confirming sends the chosen photos", async () => {
    withQueue(rendered("r1", ANN, { imported_photos: ["/p/1.jpg", "/p/2.jpg"], selected_photos: ["/p/1.jpg"], uploaded_photos_at: "x" }));
    app().requestSendRender("r1", "ann@new.test");
    expect(app()).toMatchObject({ photoReviewRenderId: "r1", photoReviewManualEmail: "ann@new.test" });
    app().cancelPhotoReview();
    await settle();
    expect(app().photoReviewRenderId).toBeNull();
    expect(commandsCalled()).toEqual([]);

    app().requestSendRender("r1");
    expect(await app().confirmPhotoReviewSend(["/p/2.jpg"], true)).toBe(true);
    expect(fakeBackend.callsOf("upload_photos_batch")).toMatchObject([{ photoPaths: ["/p/2.jpg"], photosPurchasedUpfront: true }]);
    expect(useAppStore.getState().photoReviewRenderId).toBeNull();
  });
});

describe("a second video for a customer e-mailed already", () => {
  const emailed = "2026-06-01T10:06:00.000Z";

  it("asks before anything goes out: Cancel sends nothing, Send again delivers, forced", async () => {
    withQueue(rendered("r1", ANN, { sent_at: emailed }), rendered("r2", ANN));
    app().requestSendRender("r2", "ann@new.test");
    expect(app()).toMatchObject({ sendCheckRenderId: "r2", sendCheckManualEmail: "ann@new.test" });
    app().cancelSendCheck();
    await settle();
    expect(app().sendCheckRenderId).toBeNull();
    expect(commandsCalled()).toEqual([]);

    app().requestSendRender("r2");
    app().confirmSendCheck();
    await settle();
    expect(itemOf("r2").sent_at).toBeDefined();
    expect(fakeBackend.callsOf("mark_video_complete")).toMatchObject([{ customerId: "c1", forceNotify: true }]);
  });

  it("asks for a customer the service knows as delivered, and reviews photos only after the answer", async () => {
    const delivered = { ...BEN, video_status: "delivered" };
    withQueue(rendered("r1", delivered, { imported_photos: ["/p/1.jpg"] }));
    app().requestSendRender("r1");
    expect(app()).toMatchObject({ sendCheckRenderId: "r1", photoReviewRenderId: null });
    app().confirmSendCheck();
    expect(app()).toMatchObject({ sendCheckRenderId: null, photoReviewRenderId: "r1" });
    expect(commandsCalled()).toEqual([]);
  });

  it("sends a first video at once, and asks before a render holding a clip too short to be meant", async () => {
    withQueue(rendered("r1", ANN), rendered("r2", BEN, { source_clips: [jumpClip({ trim_in: 12, trim_out: 12.1 })] }));
    app().requestSendRender("r1");
    expect(app().sendCheckRenderId).toBeNull();
    app().requestSendRender("r2");
    expect(app().sendCheckRenderId).toBe("r2");
    await settle();
    expect(fakeBackend.callsOf("mark_video_complete")).toMatchObject([{ customerId: "c1", forceNotify: false }]);
  });

  it("never sends a render holding a too short clip by itself", async () => {
    withQueue(rendered("r1", ANN, { auto_send: true, source_clips: [jumpClip({ trim_in: 12, trim_out: 12.1 })] }));
    app().maybeAutoSendNext();
    await settle();
    expect(itemOf("r1").auto_send).toBe(false);
    expect(fakeBackend.callsOf("mark_video_complete")).toEqual([]);
  });
});
