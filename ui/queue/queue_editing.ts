// Store actions that bring a queued or sent render back into the editor, and
// dismiss or archive items. Editing an unsent render takes it out of the
// queue; a sent one stays in the history, archived, and its clips come back
// as a new edit.
import type { AutoEditSummary } from "../autoedit/music_alignment";
import type { AppState } from "../core/app_store";
import { defaultMarkers, pickEditorClip } from "../core/clip_helpers";
import { newImportBatchId } from "../core/import_batch_id";
import type { StoreApi } from "../core/store_kit";
import type { FilmingMode, ImportedClip } from "../workflow/imported_clip";
import { introSeconds } from "./completion_timing";
import { saveRenderQueue } from "./queue_persistence";
import { renderSourceClips, type RenderClip, type RenderQueueItem } from "./render_queue_item";

export interface QueueEditingActions {
  editRender(renderId: string): void;
  removeFromQueue(renderId: string): void;
  archiveRender(renderId: string): void;
}

type StoreSet = StoreApi<AppState>["setState"];
type StoreGet = () => AppState;

export const STILL_PROCESSING_TEXT = "An import is still processing. Wait for it to finish before editing a queued render.";
export const MULTI_CUSTOMER_TEXT =
  "This import still has multiple customers. Auto-Edit & Queue the remaining customers (or clear the import) " +
  "before editing a queued render — restoring it would discard their clips.";
export const MULTI_CUSTOMER_TOAST_MS = 12_000;
export const NO_EDITABLE_CLIPS_TEXT = "No editable customer clips found for this render";

const SAFE_COPY_KEYS = ["original_path", "safe_copy_dir", "safe_copy_verified", "backup_dir", "backup_completed_at", "card_formatted_at"] as const;
const DETECTION_KEYS = [
  "exit_time", "deploy_time", "exit_confidence", "deploy_confidence", "detected_exit_time", "detected_deploy_time",
  "detected_exit_confidence", "camera_opening_time", "detection_algorithm_version",
] as const;
const FACE_KEYS = [
  "face_best_time", "face_score", "face_center_x", "face_start_time", "face_end_time", "face_highlight_start",
  "face_analysis_version",
] as const;

const span = (clip: Pick<ImportedClip, "trim_in" | "trim_out" | "duration">) =>
  Math.max(0, (clip.trim_out ?? clip.duration ?? 0) - (clip.trim_in ?? 0));

/** The summary of an edit the operator cut by hand: role lengths and where the exit lands. */
export function manualEditSummary(clips: readonly ImportedClip[], musicOffset: number | undefined): AutoEditSummary {
  const included = clips.filter((clip) => clip.included !== false)
    .map((clip, index) => ({ clip, index }))
    .sort((a, b) => (a.clip.order ?? 0) - (b.clip.order ?? 0) || a.index - b.index)
    .map(({ clip }) => clip);
  const sumOf = (type: string) => included.filter((clip) => clip.video_type === type).reduce((sum, clip) => sum + span(clip), 0);

  let dropLandsAt: number | undefined;
  let elapsed = 0;
  for (const clip of included) {
    if (clip.video_type === "skydive" && clip.exit_time !== undefined) {
      const e = clip.exit_time - (clip.trim_in ?? 0);
      if (Number.isFinite(e) && e >= 0) {
        dropLandsAt = elapsed + Math.min(e, span(clip));
        break;
      }
    }
    elapsed += span(clip);
  }
  if (dropLandsAt === undefined) {
    elapsed = 0;
    for (const clip of included) {
      if (clip.video_type === "skydive" && clip.exit_time === undefined) {
        const guess = elapsed + Math.min(0.15 * (clip.duration ?? 60) - (clip.trim_in ?? 0), span(clip));
        if (Number.isFinite(guess) && guess >= 0) dropLandsAt = guess;
        break;
      }
      elapsed += span(clip);
    }
  }
  return {
    interview_duration: sumOf("interview"),
    pre_exit_duration: 0,
    freefall_duration: sumOf("skydive"),
    canopy_duration: 0,
    landing_duration: sumOf("landing"),
    total_duration: included.reduce((sum, clip) => sum + span(clip), 0),
    music_start_offset: musicOffset ?? 0,
    clip_count: included.length,
    freefall_clip_count: included.filter((clip) => clip.video_type === "skydive").length,
    drop_lands_at: dropLandsAt ?? 0,
  };
}

function copyKeys(target: Record<string, unknown>, source: RenderClip, keys: readonly string[]) {
  const from = source as unknown as Record<string, unknown>;
  for (const key of keys) if (from[key] !== undefined) target[key] = from[key];
}

/** A render clip back in the import shape, part of the import `batch`. */
export function importedClipOf(clip: RenderClip, order: number, batch: string, item: RenderQueueItem): ImportedClip {
  const lastComponent = clip.path.split("/").pop() ?? "";
  const back: ImportedClip = {
    path: clip.path,
    filename: clip.filename ?? lastComponent,
    size_bytes: 0,
    created_at: clip.created_at ?? "",
    import_batch: batch,
    trim_in: clip.trim_in,
    trim_out: clip.trim_out,
    duration: clip.duration ?? clip.trim_out,
    included: clip.included ?? true,
    order,
    detection_status: "complete",
  };
  const fields = back as unknown as Record<string, unknown>;
  copyKeys(fields, clip, ["video_type", "camera_source", "thumbnail_path", "trimmed_by_hand"]);
  copyKeys(fields, clip, SAFE_COPY_KEYS);
  copyKeys(fields, clip, DETECTION_KEYS);
  copyKeys(fields, clip, FACE_KEYS);
  if (item.customer) back.customer = item.customer;
  return back;
}

/**
 * The photos the new edit starts with: the item's own card photos, never the
 * import's (they may be another customer's) and never the stills taken from
 * the item's old render (a new render takes its own).
 */
function ownPhotos(item: RenderQueueItem): { importedPhotos: string[]; importedPhotoSelection: string[] | null } {
  const stills = `/${item.id}_fallback_stills/`;
  const photos = (item.imported_photos ?? []).filter((path) => !path.includes(stills));
  if (photos.length === 0) return { importedPhotos: [], importedPhotoSelection: null };
  return { importedPhotos: photos, importedPhotoSelection: (item.selected_photos ?? photos).filter((p) => photos.includes(p)) };
}

const FILMING_MODES: readonly string[] = ["handcam", "outside", "combi"];

export function queueEditingActions(set: StoreSet, get: StoreGet): QueueEditingActions {
  return {
    editRender(renderId) {
      const state = get();
      if (state.isProcessing) {
        state.addNotification({ type: "error", message: STILL_PROCESSING_TEXT });
        return;
      }
      const customers = new Set(state.importedVideos.map((clip) => clip.customer?.id).filter((id) => id !== undefined));
      if (customers.size > 1) {
        state.addNotification({ type: "error", message: MULTI_CUSTOMER_TEXT, duration: MULTI_CUSTOMER_TOAST_MS });
        return;
      }
      const item = state.renderQueue.find((queued) => queued.id === renderId);
      if (!item) return;
      const sourceClips = renderSourceClips(item);
      if (sourceClips.length === 0) {
        state.addNotification({ type: "error", message: NO_EDITABLE_CLIPS_TEXT });
        return;
      }

      const batch = newImportBatchId();
      const clips = sourceClips.map((clip, index) => importedClipOf(clip, index, batch, item));
      // The item's music plan is in output time; the editor works in edit time, before the intro.
      const intro = introSeconds(item);
      const offset = item.music_start_offset !== undefined ? item.music_start_offset + intro : undefined;
      const fadeOut = item.music_fade_out_at !== undefined ? Math.max(0, item.music_fade_out_at - intro) : undefined;
      const summary = manualEditSummary(clips, offset);
      const mode: FilmingMode = FILMING_MODES.includes(item.filming_mode) ? item.filming_mode : "handcam";
      const customer = item.customer ?? null;
      const archivedAt = new Date().toISOString();

      set((current) => ({
        renderQueue: item.sent_at
          ? current.renderQueue.map((queued) =>
            queued.id === renderId ? { ...queued, archived_at: queued.archived_at ?? archivedAt } : queued)
          : current.renderQueue.filter((queued) => queued.id !== renderId),
        importedVideos: clips,
        importBatchId: batch,
        importHadMultiCustomers: false,
        ...ownPhotos(item),
        customer,
        selectedTrack: item.music_track ?? null,
        filmingMode: mode,
        filmingModeByCustomer: customer?.id
          ? { ...current.filmingModeByCustomer, [customer.id]: mode }
          : current.filmingModeByCustomer,
        userPickedEditorClip: false,
        musicSync: offset !== undefined
          ? { music_start_offset: offset, fade_out_at: fadeOut ?? 0, drop_lands_at: summary.drop_lands_at, total_duration: summary.total_duration }
          : null,
        autoEditSummary: summary,
        video: null,
        markers: defaultMarkers,
        view: "edit",
        selectedCustomerId: customer?.id ?? null,
      }));
      saveRenderQueue(get().renderQueue);

      const opened = pickEditorClip(clips) ?? clips[0];
      void get().loadVideo(opened.path, opened.customer ?? customer, opened.video_type ?? "background");
    },

    removeFromQueue(renderId) {
      set((state) => ({ renderQueue: state.renderQueue.filter((item) => item.id !== renderId) }));
      saveRenderQueue(get().renderQueue);
    },

    archiveRender(renderId) {
      const archivedAt = new Date().toISOString();
      set((state) => ({
        renderQueue: state.renderQueue.map((item) => (item.id === renderId && item.sent_at ? { ...item, archived_at: archivedAt } : item)),
      }));
      saveRenderQueue(get().renderQueue);
    },
  };
}
