// A combi jump's two cameras, cut in alternating slices: the automatic edit
// names the slices, and the queued render expands the jump clips into them
// unless the operator has since changed the cut by hand.
import type { AutoEditSummary } from "../autoedit/music_alignment";
import { fpLog } from "../autoedit/fp_log";
import { hasManualEdits } from "../autoedit/manual_edit_stamps";
import { logToConsoleAndBackend } from "../core/logging";
import type { FilmingMode, ImportedClip } from "../workflow/imported_clip";
import type { RenderClip } from "./render_queue_item";

export interface IntercutInput {
  sourceClips: RenderClip[];
  summary: Partial<AutoEditSummary> | null;
  /** Whether the summary is the customer's own rather than the store's last one. */
  scoped: boolean;
  mode: FilmingMode;
  importedVideos: readonly ImportedClip[];
  customerId?: string;
}

const MISSING_TEXT = "queueRender: intercut slices reference clips missing from this render — sequential fallback";

/** The clips to render between intro and outro: the source clips, or their intercut expansion. */
export function expandIntercut(input: IntercutInput): RenderClip[] {
  const { sourceClips } = input;
  const slices = input.summary?.intercut_slices;
  if (!slices || slices.length === 0) {
    if (input.mode === "combi") {
      fpLog(`queueRender: combi mode but NO intercut slices on the ${input.scoped ? "scoped" : "global"} summary — sequential fallback`, "warn");
    }
    return sourceClips;
  }
  if (hasManualEdits(input.importedVideos, input.customerId)) {
    fpLog("queueRender: intercut SKIPPED — fingerprint reads manual edits ([FP] MISMATCH/FALLBACK above names the drift); sequential fallback", "warn");
    return sourceClips;
  }
  const slicePaths = new Set(slices.map((slice) => slice.path));
  const byPath = new Map(sourceClips.map((clip) => [clip.path, clip]));
  if (!slices.every((slice) => byPath.has(slice.path))) {
    console.warn(`[queueRender] ${MISSING_TEXT}`);
    fpLog(MISSING_TEXT, "warn");
    return sourceClips;
  }
  const at = sourceClips.findIndex((clip) => slicePaths.has(clip.path));
  const expanded = [
    ...sourceClips.slice(0, at),
    ...slices.map((slice) => ({ ...byPath.get(slice.path)!, trim_in: slice.trim_in, trim_out: slice.trim_out })),
    ...sourceClips.slice(at).filter((clip) => !slicePaths.has(clip.path)),
  ].map((clip, order) => ({ ...clip, order }));
  logToConsoleAndBackend(`[queueRender] combi intercut: 2 jump clips expanded into ${slices.length} alternating slices`);
  return expanded;
}
