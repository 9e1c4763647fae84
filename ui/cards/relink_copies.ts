// The processing pass over a card's copies, with the operator's edits put
// back afterwards: a card shown live can be cut while it copies, and the
// pass over the copies must not undo that work.
import { useAppStore } from "../core/app_store";
import type { ImportedClip } from "../workflow/imported_clip";
import type { ProcessOptions } from "../workflow/later_workflow_actions";
import { clipSourcePath } from "./card_rules";

/** What the operator (or an earlier pass) may have set on a clip before the copies are processed. */
export const RELINK_OPERATOR_FIELDS = [
  "video_type", "camera_source", "included", "order", "trim_in", "trim_out", "trimmed_by_hand", "exit_time",
  "deploy_time", "detected_exit_time", "detected_deploy_time", "detected_exit_confidence", "customer", "face_best_time",
  "face_score", "face_center_x", "face_start_time", "face_end_time", "face_highlight_start",
  "face_analysis_version",
] as const satisfies readonly (keyof ImportedClip)[];

type OperatorFields = Partial<Pick<ImportedClip, (typeof RELINK_OPERATOR_FIELDS)[number]>>;

const isSet = (value: unknown) => value !== undefined && value !== null;

/** Each loaded clip's operator fields by source path; the editor's live markers for the open clip. */
function operatorSnapshot(): Map<string, OperatorFields> {
  const { importedVideos, video, markers } = useAppStore.getState();
  const snapshot = new Map<string, OperatorFields>();
  for (const clip of importedVideos) {
    const fields: Record<string, unknown> = {};
    for (const field of RELINK_OPERATOR_FIELDS) if (isSet(clip[field])) fields[field] = clip[field];
    if (video && video.path === clip.path) {
      for (const field of ["trim_in", "trim_out", "exit_time", "deploy_time"] as const) {
        if (isSet(markers[field])) fields[field] = markers[field];
      }
    }
    snapshot.set(clipSourcePath(clip), fields as OperatorFields);
  }
  return snapshot;
}

/** Runs the processing pass over the loaded copies and puts the operator's edits back on top. */
export async function relinkToSafeCopies(options?: ProcessOptions): Promise<void> {
  const snapshot = operatorSnapshot();
  useAppStore.setState({ isProcessing: true, processingStatus: "Processing copied footage from local storage..." });
  await (options ? useAppStore.getState().processAllVideos(options) : useAppStore.getState().processAllVideos());
  useAppStore.setState((state) => {
    if (!state.importedVideos.some((clip) => snapshot.has(clipSourcePath(clip)))) return {};
    return {
      importedVideos: state.importedVideos.map((clip) => {
        const kept = snapshot.get(clipSourcePath(clip));
        return kept ? { ...clip, ...kept } : clip;
      }),
    };
  });
}
