// The end of a processing pass: the automatic edit, then, in the
// background, a listen for talking during the canopy ride that re-cuts the
// edit to feature it.
import { pickTrackForCustomer } from "../autoedit/auto_edit_action";
import { resolveEditTemplate } from "../autoedit/edit_templates";
import { hasManualEdits } from "../autoedit/manual_edit_stamps";
import type { AppState } from "../core/app_store";
import { defaultFilmingMode, defaultTemplatePreset, filmingModeFor } from "../core/dropzone_settings";
import { logToBackend } from "../core/logging";
import type { StoreApi } from "../core/store_kit";
import type { FilmingMode, ImportedClip } from "./imported_clip";
import type { PassScope } from "./pass_scope";
import { customerIdsOf } from "./qr_evidence";

export const AUTO_EDIT_PAUSE_MS = 50;

const pause = (ms: number) => new Promise<void>((resolve) => setTimeout(resolve, ms));

/** Runs the automatic edit the pass ends with; false when the pass went stale first. */
export async function runPassEndAutoEdit(scope: PassScope, set: StoreApi<AppState>["setState"], get: () => AppState): Promise<boolean> {
  const options = scope.options;
  if (options?.suppressAutoEdit) {
    const reason = options.dayAppend
      ? "day append: deferred by design — each customer cuts on first open"
      : "pre-merge manual trims — operator must re-run";
    console.log(`[processAllVideos] Skipping auto-edit after batch merge: ${reason} (reason=${options.suppressReason})`);
    logToBackend(`pass end: auto-edit deferred (${reason}; reason=${options.suppressReason || "unspecified"})`);
    return true;
  }
  let track = get().selectedTrack;
  if (!track && get().musicTracks.length > 0) {
    track = pickTrackForCustomer(get().musicTracks, get().randomMusicMode);
    set({ selectedTrack: track });
  }
  if (!track) return true;
  if (!get().importedVideos.some((clip) => clip.video_type === "skydive")) {
    console.warn("[processAllVideos] Skipping auto-edit: no skydive clips after detection");
    logToBackend("pass end: auto-edit skipped — no skydive clips after detection", "warn");
    return true;
  }
  set({ processingStatus: "Applying auto-edit..." });
  await pause(AUTO_EDIT_PAUSE_MS);
  if (scope.isStale()) return false;
  logToBackend("pass end: running auto-edit");
  const state = get();
  if (customerIdsOf(state.importedVideos).size <= 1) {
    state.autoEdit({ reason: "passEnd" });
    return true;
  }
  const customerId = state.customer?.id || state.selectedCustomerId;
  if (customerId) state.autoEdit({ customerId, reason: "passEnd" });
  else logToBackend("pass end: auto-edit skipped — multi-customer import, no active customer to scope", "warn");
  return true;
}

const isHandcamClip = (clip: ImportedClip, mode: FilmingMode) =>
  clip.camera_source === "handcam" || (clip.camera_source === undefined && mode !== "outside");

/** The pass clips worth listening to for canopy talk. */
export function canopySpeechCandidates(clips: readonly ImportedClip[], modes: Record<string, FilmingMode>): ImportedClip[] {
  const hasCanopySlot = new Map<FilmingMode, boolean>();
  const modeOf = (clip: ImportedClip) => (clip.customer?.id ? filmingModeFor(clip.customer.id, modes) : defaultFilmingMode());
  const templateHasCanopy = (mode: FilmingMode) => {
    if (!hasCanopySlot.has(mode)) {
      hasCanopySlot.set(mode, resolveEditTemplate(defaultTemplatePreset(), mode).segments.some((s) => s.slot === "canopy"));
    }
    return hasCanopySlot.get(mode)!;
  };
  const eligible = clips.filter((clip) => {
    const mode = modeOf(clip);
    return templateHasCanopy(mode) && isHandcamClip(clip, mode) && clip.speech_windows === undefined;
  });
  const jumps = eligible.filter((clip) => clip.video_type === "skydive");
  const firstJumpOrder = (customerId: string | undefined) => {
    const orders = jumps.filter((clip) => clip.customer?.id === customerId).map((clip) => clip.order ?? 0);
    return orders.length > 0 ? Math.min(...orders) : null;
  };
  return eligible.filter((clip) => {
    if (clip.video_type === "skydive" || clip.video_type === "canopy") return true;
    if (clip.video_type !== "background") return false;
    const first = firstJumpOrder(clip.customer?.id);
    return first !== null && (clip.order ?? 0) >= first;
  });
}

/** Listens for canopy talk in the background and re-cuts when some is found. */
export async function runCanopySpeechPass(scope: PassScope, get: () => AppState): Promise<void> {
  try {
    const candidates = canopySpeechCandidates(scope.storedPassClips(), get().filmingModeByCustomer);
    if (candidates.length === 0) return;
    logToBackend(`canopy speech pass: analyzing ${candidates.length} clip(s) in the background`);
    let found = false;
    for (const clip of candidates) {
      if (scope.isStale()) return;
      const windows = await get().analyzeCanopySpeech(clip.path);
      found ||= windows.length > 0;
    }
    if (!found || scope.isStale() || scope.options?.suppressAutoEdit) return;
    const state = get();
    const single = customerIdsOf(state.importedVideos).size <= 1;
    const customerId = single ? undefined : state.customer?.id || state.selectedCustomerId || undefined;
    if (state.autoEditSummary == null) return;
    if (hasManualEdits(state.importedVideos, customerId)) {
      logToBackend("canopy speech pass: manual edits present — keeping the operator's cut");
      return;
    }
    if (!customerId && !single) return;
    logToBackend("canopy speech pass: talking windows found — re-running auto-edit to feature them");
    state.autoEdit(customerId ? { customerId, reason: "canopySpeech" } : { reason: "canopySpeech" });
  } catch (error) {
    console.warn("[CanopySpeech] background pass failed:", error);
  }
}
