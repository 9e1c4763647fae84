// Store actions that open a clip in the editor and find the customer of the
// loaded clip from its QR code. Only the newest load counts: the operator
// may click through clips faster than the core answers, and a late answer
// of an earlier load must not replace the clip (and markers) shown now.
import type { AppState } from "../core/app_store";
import { currentAuthToken } from "../core/auth_token";
import type { Customer, VideoInfo } from "../core/backend_records";
import { fetchCustomerByQr, getVideoMetadata, scanVideoForQr, updateCustomerStatus } from "../core/commands";
import { errorText } from "../core/error_text";
import type { StoreApi } from "../core/store_kit";
import type { ClipRole } from "./imported_clip";
import { markersForLoadedClip, nowStamp, substituteVideoInfo, writeBackMarkers } from "./editor_clip";

// The editor's customer scan looks at the start of the clip only, where the QR shot is.
const CUSTOMER_SCAN_SECONDS = 15;
const FINISHED_STATUSES = new Set(["ready", "delivered"]);

export interface EditorClipActions {
  loadVideo(path: string, customer?: Customer | null, type?: ClipRole): Promise<void>;
  scanForCustomer(): Promise<void>;
}

/** A customer whose video is made already: opening it changes nothing on the service. */
export const isFinishedCustomer = (customer: Customer) => FINISHED_STATUSES.has(customer.video_status);

type KnownDeliveries = Pick<AppState, "dayManifest" | "renderQueue">;

/**
 * Whether the customer's video is finished by what the page knows now: the
 * record at hand may be the one read when the card was scanned, before the
 * day's manifest or a sent item of the queue said otherwise.
 */
export function customerIsFinished(customer: Customer, known: KnownDeliveries): boolean {
  if (isFinishedCustomer(customer)) return true;
  const booked = known.dayManifest.find((entry) => entry.id === customer.id);
  if (booked && isFinishedCustomer(booked)) return true;
  return known.renderQueue.some((item) => item.customer?.id === customer.id && !!item.sent_at);
}

/** Tells the service someone is editing the customer's video, unless it is finished already. */
export function announceEditing(customer: Customer, known: KnownDeliveries = { dayManifest: [], renderQueue: [] }): void {
  if (customerIsFinished(customer, known)) return;
  updateCustomerStatus(customer.id, "editing", currentAuthToken())
    .catch((failure) => console.warn("Failed to update customer status:", failure));
}

export function editorClipActions(set: StoreApi<AppState>["setState"], get: () => AppState): EditorClipActions {
  let newestLoad = 0;

  return {
    async loadVideo(path, customer, type = "background") {
      const load = ++newestLoad;
      const leaving = get();
      // The operator may go to another screen while the clip loads: the editor then opens without taking the view.
      const viewAtStart = leaving.view;
      if (leaving.video && leaving.importedVideos.some((clip) => clip.path === leaving.video!.path)) {
        set({ importedVideos: writeBackMarkers(leaving.importedVideos, leaving.video.path, leaving.markers) });
      }
      set({ isLoading: true, error: null, customer: null, videoType: type });

      const recordNow = () => get().importedVideos.find((clip) => clip.path === path);
      let video: VideoInfo;
      try {
        video = await getVideoMetadata(path);
      } catch (failure) {
        console.warn("Failed to get video metadata, using cached data:", failure);
        video = substituteVideoInfo(path, recordNow());
      }
      if (load !== newestLoad) return; // a newer load owns the editor now

      try {
        const markers = markersForLoadedClip(recordNow(), video.duration, type);
        const view = get().view === viewAtStart ? "edit" : get().view;
        set({
          video, videoType: type, markers, markersHistory: [markers], markersHistoryIndex: 0, view, isLoading: false,
        });
        if (customer) {
          set({ customer });
          announceEditing(customer, get());
        } else {
          void get().scanForCustomer();
        }
      } catch (failure) {
        console.error("loadVideo failed:", failure);
        set({
          video: { ...substituteVideoInfo(path, recordNow()), created_at: nowStamp() },
          view: get().view === viewAtStart ? "edit" : get().view, error: errorText(failure), isLoading: false,
        });
      }
    },

    async scanForCustomer() {
      const scanned = get().video;
      if (!scanned) return;
      const stillLoaded = () => get().video === scanned;
      try {
        const result = await scanVideoForQr(scanned.path, CUSTOMER_SCAN_SECONDS);
        if (!result.found || !result.qr_code || !stillLoaded()) return;
        const customer = await fetchCustomerByQr(result.qr_code, currentAuthToken());
        // The operator may have opened another clip meanwhile; this customer is not its.
        if (!stillLoaded()) return;
        set({ customer });
        announceEditing(customer, get());
      } catch (failure) {
        console.error("Failed to scan for customer:", failure);
      }
    },
  };
}
