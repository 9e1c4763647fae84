// Adding footage to the current work: a further card of the customer being
// edited (a second camera), or more files for a day import of several
// customers. Each add is one batch; a newer batch id tells a running
// processing pass that its work is stale.
import { clipFingerprint, fingerprintDiff, fingerprintHash } from "../autoedit/clip_fingerprint";
import { fpLog } from "../autoedit/fp_log";
import { hasHandTrims } from "../autoedit/hand_trims";
import { GLOBAL_SCOPE, manualEditStamp, rebaseManualEditStamps } from "../autoedit/manual_edit_stamps";
import type { AppState } from "../core/app_store";
import { isBrandingClip } from "../core/clip_helpers";
import { newImportBatchId } from "../core/import_batch_id";
import type { StoreApi } from "../core/store_kit";
import type { CameraSource, ImportedClip } from "./imported_clip";
import { customerIdsOf } from "./qr_evidence";

export type AppendResult = "busy" | "empty" | "duplicate" | "merged";

export interface AppendOptions {
  source?: string;
  cameraSource?: CameraSource;
  existingCameraSource?: CameraSource;
}

export interface ImportBatchActions {
  appendImportBatch(clips: ImportedClip[], photos: string[], options?: AppendOptions): Promise<AppendResult>;
  appendDayImportBatch(clips: ImportedClip[], photos: string[], options?: Pick<AppendOptions, "source">): Promise<AppendResult>;
}

type Admission = { refused: AppendResult } | { clips: ImportedClip[]; photos: string[] };

/** The items whose key is neither known already nor repeated earlier in the list. */
function unseen<T>(items: T[], keyOf: (item: T) => string, known: Iterable<string>): T[] {
  const seen = new Set(known);
  return items.filter((item) => {
    const key = keyOf(item);
    if (seen.has(key)) return false;
    seen.add(key);
    return true;
  });
}

/** The refusals both appends share, and the incoming files not already part of the import. */
function admit(tag: string, busyNote: string, state: AppState, clips: ImportedClip[], photos: string[]): Admission {
  if (state.isProcessing || state.isQueueingRender || state.isBatchProcessing) {
    console.warn(`[${tag}] Refused: a processing pass, queueRender, or batch run is in flight${busyNote}`);
    return { refused: "busy" };
  }
  if (clips.length === 0 && photos.length === 0) return { refused: "empty" };
  const newClips = unseen(clips, (clip) => clip.path, state.importedVideos.map((clip) => clip.path));
  const newPhotos = unseen(photos, (path) => path, state.importedPhotos);
  if (newClips.length === 0 && newPhotos.length === 0) {
    console.warn(`[${tag}] Refused: every incoming path is already part of the current import`);
    return { refused: "duplicate" };
  }
  const dropped = clips.length - newClips.length;
  if (dropped > 0) console.warn(`[${tag}] Dropped ${dropped} clip(s) already present in the current import`);
  return { clips: newClips, photos: newPhotos };
}

/** The list and photo keys after appending, with the multi-customer latch kept. */
function appendedKeys(state: AppState, importedVideos: ImportedClip[], photos: string[], batchId: string, source?: string) {
  return {
    importedVideos,
    importedPhotos: [...state.importedPhotos, ...photos],
    importedPhotoSelection: state.importedPhotoSelection ? [...state.importedPhotoSelection, ...photos] : null,
    importHadMultiCustomers: state.importHadMultiCustomers || customerIdsOf(importedVideos).size > 1,
    importBatchId: batchId,
    ...(source !== undefined ? { importSource: source } : {}),
    isProcessing: false,
    processingStatus: "",
  };
}

/** Whether the operator had cut the current work by hand before this card arrived. */
function hadManualEdits(clips: readonly ImportedClip[], customerId: string | undefined): boolean {
  if (clips.length === 0) return false;
  if (hasHandTrims(clips, customerId)) {
    fpLog("append verdict hadManualEdits=true (clips trimmed by hand)");
    return true;
  }
  const global = manualEditStamp(GLOBAL_SCOPE);
  const scoped = customerId ? manualEditStamp(customerId) : undefined;
  const all = clipFingerprint(clips);
  const own = customerId ? clipFingerprint(clips.filter((clip) => clip.customer?.id === customerId)) : all;
  const globalMatch = global !== undefined && global === all;
  const scopedMatch = scoped !== undefined && scoped === own;
  const verdict = globalMatch || scopedMatch ? false
    : global !== undefined || scoped !== undefined ? true
      : clips.some((clip) => clip.trim_in !== undefined || clip.trim_out !== undefined);
  const shown = (stamp: string | undefined, match: boolean) =>
    `${fingerprintHash(stamp)}${stamp === undefined ? "" : match ? ":match" : ":MISS"}`;
  fpLog(`append verdict hadManualEdits=${verdict} global=${shown(global, globalMatch)} scoped=${shown(scoped, scopedMatch)}`);
  if (verdict && global !== undefined && !globalMatch) fpLog(`append verdict drift vs global: ${fingerprintDiff(global, all)}`, "warn");
  if (verdict && scoped !== undefined && !scopedMatch) fpLog(`append verdict drift vs scoped: ${fingerprintDiff(scoped, own)}`, "warn");
  return verdict;
}

export function importBatchActions(set: StoreApi<AppState>["setState"], get: () => AppState): ImportBatchActions {
  return {
    async appendImportBatch(incoming, photos, options = {}) {
      const admission = admit("appendImportBatch", " (callers must gate on these)", get(), incoming, photos);
      if ("refused" in admission) return admission.refused;
      const customerId = get().customer?.id || undefined;
      const hadEdits = hadManualEdits(get().importedVideos, customerId);

      const batchId = newImportBatchId();
      const added = admission.clips.map((clip) => ({
        ...clip, import_batch: batchId, ...(options.cameraSource ? { camera_source: options.cameraSource } : {}),
      }));
      set((state) => {
        const takesOtherSource = (clip: ImportedClip) => added.length > 0 && !!options.existingCameraSource &&
          !clip.camera_source && !isBrandingClip(clip) && (!clip.customer || clip.customer.id === customerId);
        const existing = state.importedVideos.map((clip) =>
          takesOtherSource(clip) ? { ...clip, camera_source: options.existingCameraSource } : clip);
        return appendedKeys(state, [...existing, ...added], admission.photos, batchId, options.source);
      });
      if (customerId && added.length > 0) get().setCustomerFilmingMode(customerId, "combi");

      await get().processAllVideos({
        batchId, photoPaths: admission.photos, suppressAutoEdit: hadEdits, suppressReason: "append-pre-merge-manual-trims",
      });
      const current = () => get().importBatchId === batchId;
      let recut = false;
      if (added.length > 0 && customerId && current() && get().assignCombiCameraSources(customerId) && current()) {
        get().autoEdit({ customerId, reason: "becameCombi" });
        recut = true;
      }
      if (!recut && hadEdits && added.length > 0 && current()) {
        // The operator's cut stays as it was; the new footage waits for a re-cut.
        set((state) => ({
          importedVideos: state.importedVideos.map((clip) => (clip.import_batch === batchId ? { ...clip, included: false } : clip)),
          musicSync: null,
          autoEditSummary: null,
        }));
      }
      if (!hadEdits && current()) rebaseManualEditStamps(get().importedVideos, customerId);
      return "merged";
    },

    async appendDayImportBatch(incoming, photos, options = {}) {
      const admission = admit("appendDayImportBatch", "", get(), incoming, photos);
      if ("refused" in admission) return admission.refused;
      const batchId = newImportBatchId();
      set((state) => {
        const orders = state.importedVideos.map((clip) => clip.order).filter((order): order is number => typeof order === "number");
        const base = Math.max(orders.length > 0 ? Math.max(...orders) + 1 : 0, state.importedVideos.length);
        const added = admission.clips.map((clip, index) => ({
          ...clip, import_batch: batchId, order: typeof clip.order === "number" ? clip.order : base + index,
        }));
        return {
          ...appendedKeys(state, [...state.importedVideos, ...added], admission.photos, batchId, options.source),
          wasDayImport: true,
          autoEditSummary: null,
          musicSync: null,
        };
      });
      await get().processAllVideos({
        batchId, photoPaths: admission.photos, suppressAutoEdit: true, suppressReason: "day-append-hardcoded",
        allowDaySegmentation: true, dayAppend: true,
      });
      // Every customer on the card takes it as a further camera: a handcam
      // card holding two customers' jumps joins both customers' edits.
      const customerIds = new Set(get().importedVideos
        .filter((clip) => clip.import_batch === batchId && clip.customer?.id).map((clip) => clip.customer!.id));
      for (const customerId of customerIds) {
        if (get().assignCombiCameraSources(customerId) && get().customer?.id === customerId && get().selectedTrack) {
          get().autoEdit({ customerId, reason: "dayAppendCombi" });
        }
        get().saveAppendedCustomerSession(customerId);
      }
      return "merged";
    },
  };
}

