// The operator says which camera shot a clip or a whole card. The change is
// stored at once; whether the cut follows depends on what the cut holds.
import { hasManualEdits } from "../autoedit/manual_edit_stamps";
import { useAppStore } from "../core/app_store";
import type { CameraSource, ImportedClip } from "../workflow/imported_clip";

/**
 * "recorded": only stored (no cut to redo); "manual-hold": the cut has hand
 * trims, so the caller offers a re-cut; "rerun": the automatic edit ran again.
 */
export type SourceChangeResult = "recorded" | "manual-hold" | "rerun";

export function recutAfterSourceChange(): SourceChangeResult {
  const state = useAppStore.getState();
  if (state.autoEditSummary == null || !state.selectedTrack) return "recorded";
  if (hasManualEdits(state.importedVideos)) return "manual-hold";
  state.autoEdit({ reason: "sourcePill" });
  return "rerun";
}

function setSourceWhere(matches: (clip: ImportedClip) => boolean, source: CameraSource): SourceChangeResult | null {
  const clips = useAppStore.getState().importedVideos;
  if (!clips.some((clip) => matches(clip) && clip.camera_source !== source)) return null;
  useAppStore.setState({
    importedVideos: clips.map((clip) => (matches(clip) ? { ...clip, camera_source: source } : clip)),
  });
  return recutAfterSourceChange();
}

/** Null when the clip already has that source (nothing changes). */
export const setClipCameraSource = (path: string, source: CameraSource) =>
  setSourceWhere((clip) => clip.path === path, source);

/** Null when every clip of the batch already has that source. */
export const setBatchCameraSource = (batchId: string, source: CameraSource) =>
  setSourceWhere((clip) => clip.import_batch === batchId, source);
