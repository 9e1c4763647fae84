// Which camera filmed each clip, and the pools a template segment draws its
// clips from: one per camera, and "all" when the segment names none or its
// camera brought nothing.
import type { CameraSource, FilmingMode, ImportedClip } from "../workflow/imported_clip";
import type { AutoEditLog } from "./auto_edit_log";
import type { SegmentSource } from "./edit_templates";

export type PoolKey = CameraSource | "all";

export interface CameraPools {
  handcam: ImportedClip[];
  outside: ImportedClip[];
  all: ImportedClip[];
}

export interface PoolChoice {
  key: PoolKey;
  clips: ImportedClip[];
  /** The segment named a camera and that camera's own pool was taken. */
  ownCamera: boolean;
}

/** The clip's camera; in a two-camera edit a clip without one has none. */
export function effectiveSource(clip: ImportedClip, mode: FilmingMode): CameraSource | null {
  if (clip.camera_source) return clip.camera_source;
  return mode === "handcam" || mode === "outside" ? mode : null;
}

export function cameraPools(candidates: readonly ImportedClip[], mode: FilmingMode): CameraPools {
  return {
    handcam: candidates.filter((clip) => effectiveSource(clip, mode) === "handcam"),
    outside: candidates.filter((clip) => effectiveSource(clip, mode) === "outside"),
    all: [...candidates],
  };
}

export const otherCamera = (source: CameraSource): CameraSource => (source === "handcam" ? "outside" : "handcam");

export const namesCamera = (source: SegmentSource | undefined): source is CameraSource =>
  source === "handcam" || source === "outside";

export function choosePool(
  pools: CameraPools, source: SegmentSource | undefined, purpose: string, mode: FilmingMode, log: AutoEditLog,
): PoolChoice {
  if (!namesCamera(source)) return { key: "all", clips: pools.all, ownCamera: false };
  if (pools[source].length === 0) {
    log.once(`${mode}: ${source} pool empty for ${purpose} — filling from all sources`);
    return { key: "all", clips: pools.all, ownCamera: false };
  }
  return { key: source, clips: pools[source], ownCamera: true };
}
