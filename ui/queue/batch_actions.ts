// The batch actions: auto-edit and queue the current import in one go, walk
// every customer of a day's card and queue each, and send every ready item.
// Each keeps the batch progress the views show and always clears it.
import { snapshotCustomerSummary, type AppState } from "../core/app_store";
import { isValidEmail } from "../core/clip_helpers";
import { errorText } from "../core/error_text";
import type { StoreApi } from "../core/store_kit";
import type { RenderQueueItem } from "./render_queue_item";
import { isSendPending } from "../delivery/send_render";
import { alreadyDeliveredText, customerAlreadyDelivered } from "../delivery/redelivery";
import { shortClipsHeldText, shortClipWarning } from "../delivery/send_checks";
import { cardsNotYetInDay } from "../cards/card_rules";
import { cardStore } from "../cards/card_state";
import { filmingModeFor } from "../core/dropzone_settings";
import { hasHandTrims } from "../autoedit/hand_trims";
import {
  ALREADY_QUEUED, FOOTAGE_STILL_ARRIVING, footageGap, ONE_CAMERA_ONLY, queuedWithSameFootage,
} from "./footage_gaps";

export interface BatchProgress {
  current: number;
  total: number;
  currentName: string;
}

export interface BatchSkip {
  name: string;
  reason: string;
}

export interface BatchResult {
  queued: number;
  skipped: BatchSkip[];
  /** Customers queued although a camera their filming mode expects is missing. */
  incomplete: string[];
  /** Customers queued with the cut the operator trimmed by hand, not re-cut. */
  handTrimmed?: string[];
}

export interface BatchState {
  batchProgress: BatchProgress | null;
}

export interface BatchActions {
  autoEditAndQueueAll(): Promise<void>;
  autoEditAndQueueAllCustomers(options?: { autoSend?: boolean }): Promise<BatchResult>;
  sendAllReady(): Promise<void>;
}

type StoreSet = StoreApi<AppState>["setState"];
type StoreGet = () => AppState;

export const NEEDS_JUMP_CLIP = "needs a jump clip tagged";
export const STILL_COPYING = "still copying into Sorvane";
export const UNASSIGNED = "unassigned";
export const KEPT_AS_TRIMMED = "kept as trimmed by hand";

/**
 * "2 queued (1 kept as trimmed by hand: Liam), 1 unassigned, 1 needs a jump
 * clip tagged" and the toast type that goes with it.
 */
export function batchSummary(
  result: Pick<BatchResult, "queued" | "skipped"> & Partial<BatchResult>,
): { type: "success" | "info" | "error"; message: string } {
  const counts = new Map<string, number>();
  for (const skip of result.skipped) counts.set(skip.reason, (counts.get(skip.reason) ?? 0) + 1);
  let message = `${result.queued} queued`;
  const incomplete = result.incomplete ?? [];
  const handTrimmed = result.handTrimmed ?? [];
  const notes = [[incomplete, ONE_CAMERA_ONLY], [handTrimmed, KEPT_AS_TRIMMED]] as const;
  const named = notes.filter(([names]) => names.length > 0).map(([names, text]) => `${names.length} ${text}: ${names.join(", ")}`);
  if (named.length > 0) message += ` (${named.join("; ")})`;
  for (const [reason, count] of counts) message += `, ${count} ${reason}`;
  const plain = result.skipped.length === 0 && incomplete.length === 0;
  const type = result.queued === 0 ? "error" : plain ? "success" : "info";
  return { type, message };
}

/** The closing line of "Send All"; none when everything went out. */
export function sendAllSummary(sent: number, failed: number, waiting: number): string | null {
  if (failed > 0 && waiting > 0) {
    return `Sent ${sent}, failed ${failed}, ${waiting} waiting for a free upload slot. Check queue for details.`;
  }
  if (failed > 0) return `Sent ${sent}, failed ${failed}. Check queue for details.`;
  if (waiting > 0) return `Sent ${sent}, ${waiting} waiting for a free upload slot — they will start automatically.`;
  return null;
}

/** The cards copied this run that have not joined the day yet. */
function cardsOnTheWay(state: AppState) {
  return cardsNotYetInDay(cardStore.getState().cardRows, state.importedVideos, state.importedPhotos,
    state.renderQueue.flatMap((item) => item.source_clips));
}

export function batchActions(set: StoreSet, get: StoreGet): BatchActions {
  const toast = (type: "error" | "success" | "info", message: string) => get().addNotification({ type, message });

  return {
    async autoEditAndQueueAll() {
      const state = get();
      if (!state.selectedTrack) {
        toast("error", "Select a music track before batch processing");
        return;
      }
      if (!state.importedVideos.some((clip) => clip.video_type === "skydive")) {
        toast("error", "No skydive clips to process");
        return;
      }
      set({ isBatchProcessing: true, batchProgress: { current: 0, total: 1, currentName: state.customer?.name || "Current edit" } });
      try {
        get().autoEdit({ reason: "batchProcess" });
        await get().queueRender();
        set({ batchProgress: { current: 1, total: 1, currentName: "Done" } });
      } catch (failure) {
        toast("error", `Batch processing failed: ${errorText(failure)}`);
      } finally {
        set({ isBatchProcessing: false, batchProgress: null });
      }
    },

    async autoEditAndQueueAllCustomers(options = {}) {
      const start = get();
      if (start.isBatchProcessing || start.isProcessing || start.isQueueingRender) {
        console.warn("[QueueAllCustomers] Refused: a processing pass, queueRender, or batch run is in flight");
        toast("error", "Wait for the current processing to finish");
        return { queued: 0, skipped: [], incomplete: [] };
      }
      const groups = start.getVideoGroups();
      if (groups.length === 0) {
        toast("error", "No imported videos to process");
        return { queued: 0, skipped: [], incomplete: [] };
      }
      if (!start.selectedTrack && start.musicTracks.length === 0) {
        toast("error", "No music tracks available — add one before batch processing");
        return { queued: 0, skipped: [], incomplete: [] };
      }

      const result: BatchResult = { queued: 0, skipped: [], incomplete: [] };
      const unassigned = groups.find((group) => !group.customer);
      if (unassigned) {
        const count = unassigned.videos.length;
        result.skipped.push({ name: `${count} ${count === 1 ? "clip" : "clips"}`, reason: UNASSIGNED });
      }
      const work = groups.filter((group) => group.customer).map((group) => group.customer!);
      const selectedAtStart = start.selectedCustomerId;
      set({ ...snapshotCustomerSummary(start), isBatchProcessing: true, batchProgress: { current: 0, total: work.length, currentName: "" } });

      try {
        for (const [index, customer] of work.entries()) {
          set({ batchProgress: { current: index, total: work.length, currentName: customer.name } });
          const skip = (reason: string) => result.skipped.push({ name: customer.name, reason });
          try {
            const clips = get().importedVideos.filter((clip) => clip.customer?.id === customer.id && clip.included !== false);
            if (!clips.some((clip) => clip.video_type === "skydive")) {
              skip(NEEDS_JUMP_CLIP);
              continue;
            }
            if (clips.some((clip) => clip.original_path && clip.safe_copy_verified !== true)) {
              skip(STILL_COPYING);
              continue;
            }
            const now = get();
            const own = now.importedVideos.filter((clip) => clip.customer?.id === customer.id);
            // Nothing new since this customer's last render: queueing again would only send them a second e-mail.
            if (queuedWithSameFootage(customer.id, own, now.renderQueue)) {
              skip(ALREADY_QUEUED);
              continue;
            }
            const gap = footageGap(customer.id, own, filmingModeFor(customer.id, now.filmingModeByCustomer),
              cardsOnTheWay(now));
            if (gap === FOOTAGE_STILL_ARRIVING) {
              skip(gap);
              continue;
            }
            // A cut the operator trimmed by hand is queued as they left it; the automatic edit keeps it.
            const byHand = hasHandTrims(own, customer.id);
            if (get().randomMusicMode) set({ selectedTrack: null });
            set({ autoEditSummary: null, musicSync: null });
            get().autoEdit({ customerId: customer.id, reason: "dayBatchWalk" });
            if (get().autoEditSummary == null) {
              skip(NEEDS_JUMP_CLIP);
              continue;
            }
            set({ error: null });
            const before = get().renderQueue.length;
            await get().queueRender({ customerId: customer.id, keepImportState: true, autoSend: options.autoSend });
            if (get().renderQueue.length > before) {
              result.queued += 1;
              if (gap === ONE_CAMERA_ONLY) result.incomplete.push(customer.name);
              if (byHand) (result.handTrimmed ??= []).push(customer.name);
            } else skip(get().error || "could not be queued");
          } catch (failure) {
            console.error(`[QueueAllCustomers] ${customer.name} failed:`, failure);
            skip(`failed: ${errorText(failure)}`);
          }
        }
        set({ batchProgress: { current: work.length, total: work.length, currentName: "Done" } });
      } finally {
        set({ isBatchProcessing: false, batchProgress: null });
        const state = get();
        const kept = selectedAtStart ? state.autoEditSummaryByCustomer[selectedAtStart] : undefined;
        if (selectedAtStart && state.selectedCustomerId === selectedAtStart && kept &&
            state.importedVideos.some((clip) => clip.customer?.id === selectedAtStart)) {
          set({ autoEditSummary: kept.summary, musicSync: kept.musicSync });
        }
      }
      const summary = batchSummary(result);
      toast(summary.type, summary.message);
      return result;
    },

    async sendAllReady() {
      // A customer delivered already gets another video only when the operator sends that row.
      let held = 0;
      const deliveredAlready = (item: RenderQueueItem) => {
        const current = get().renderQueue.find((entry) => entry.id === item.id) ?? item;
        if (!customerAlreadyDelivered(current, get().renderQueue)) return false;
        held += 1;
        return true;
      };
      // A render holding a clip too short to be meant is left for the operator to check.
      let short = 0;
      const shortClipHeld = (item: RenderQueueItem) => {
        if (!shortClipWarning(item)) return false;
        short += 1;
        return true;
      };
      const tellHeld = () => {
        if (held > 0) toast("info", alreadyDeliveredText(held));
        if (short > 0) toast("info", shortClipsHeldText(short));
      };
      const ready = get().renderQueue.filter((item) => item.status === "Complete" && !item.sent_at &&
        (item.customer?.email ?? "") !== "" && !deliveredAlready(item) && !shortClipHeld(item));
      const valid = ready.filter((item) => isValidEmail(item.customer?.email));
      const invalid = ready.length - valid.length;
      if (invalid > 0) {
        toast("error", `${invalid} render${invalid === 1 ? "" : "s"} skipped — invalid email address. Fix the address on the row and send individually.`);
      }
      if (valid.length === 0) {
        tellHeld();
        console.log("[RenderQueue] No completed renders with valid customer emails are ready to send");
        return;
      }
      let sent = 0;
      let failed = 0;
      let waiting = 0;
      set({ isBatchProcessing: true, batchProgress: { current: 0, total: valid.length, currentName: "" } });
      try {
        for (const item of valid) {
          set({ batchProgress: { current: sent + failed + waiting, total: valid.length, currentName: item.customer?.name || "Unknown" } });
          // Two items of one customer: once the first went out, the second waits for the operator.
          if (deliveredAlready(item)) continue;
          let ok = false;
          try {
            ok = await get().sendRender(item.id);
          } catch {
            ok = false;
          }
          // A send deferred for a free slot goes out by itself later: it has not failed.
          if (ok) sent += 1;
          else if (isSendPending(item.id)) waiting += 1;
          else failed += 1;
        }
      } finally {
        set({ isBatchProcessing: false, batchProgress: null });
      }
      tellHeld();
      const summary = sendAllSummary(sent, failed, waiting);
      if (summary) toast(failed > 0 ? "error" : "info", summary);
    },
  };
}
