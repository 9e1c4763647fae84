// Where the customer's face is in the quiet clips (background, landing and
// untyped), two clips at a time and at most 8 s per clip; a clip that takes
// longer goes on without face data and is tried again by the next pass.
import { analyzeClipFace, FACE_ANALYSIS_VERSION, type ClipFaceFields } from "../autoedit/clip_face";
import { clipName } from "../core/clip_helpers";
import type { ImportedClip } from "./imported_clip";
import { mapWithConcurrency } from "./map_with_concurrency";
import type { PassScope } from "./pass_scope";

export const FACE_CLIPS_AT_ONCE = 2;
export const FACE_TIME_LIMIT_MS = 8000;

const FACE_KEYS = [
  "face_best_time", "face_score", "face_center_x", "face_start_time", "face_end_time", "face_highlight_start",
  "face_analysis_version",
] as const;

const plural = (count: number) => (count === 1 ? "" : "s");

export const needsFaceAnalysis = (clip: ImportedClip): boolean =>
  (clip.video_type === undefined || clip.video_type === "background" || clip.video_type === "landing") &&
  clip.face_analysis_version !== FACE_ANALYSIS_VERSION;

/** The analysis, or null when the time is up first; a late result is dropped. */
function withinLimit(work: Promise<ClipFaceFields | null>, ms: number): Promise<ClipFaceFields | null> {
  let timer: ReturnType<typeof setTimeout> | undefined;
  const expiry = new Promise<null>((resolve) => {
    timer = setTimeout(() => resolve(null), ms);
  });
  return Promise.race([work.catch(() => null), expiry]).finally(() => clearTimeout(timer));
}

/** "1.23e-3" */
const exponent = (value: number) => value.toExponential(2).replace("e+", "e");

function withFace(clip: ImportedClip, fields: ClipFaceFields): ImportedClip {
  const next: Record<string, unknown> = { ...clip };
  for (const key of FACE_KEYS) {
    const value = fields[key];
    if (value === undefined) delete next[key];
    else next[key] = value;
  }
  return next as unknown as ImportedClip;
}

/** Measures the faces and writes them back; false when the pass went stale. */
export async function runFacePass(scope: PassScope): Promise<boolean> {
  const clips = scope.storedPassClips().filter(needsFaceAnalysis);
  if (clips.length === 0) return true;
  scope.status(`Finding the customer in ${clips.length} background clip${plural(clips.length)}...`);
  const results = await mapWithConcurrency(clips, FACE_CLIPS_AT_ONCE, async (clip) => {
    if (scope.isStale()) return null;
    const started = performance.now();
    const fields = await withinLimit(analyzeClipFace(clip), FACE_TIME_LIMIT_MS);
    if (scope.isStale()) return null;
    const found = fields
      ? `face center ${fields.face_best_time.toFixed(1)}s (score ${exponent(fields.face_score)})`
      : "no face — middle-portion fallback";
    console.log(`[FaceAnalysis] ${FACE_ANALYSIS_VERSION} ${clipName(clip)}: ${found} in ${Math.round(performance.now() - started)}ms`);
    return fields;
  });
  if (scope.isStale()) return false;
  const byPath = new Map(clips.map((clip, i) => [clip.path, results[i]]));
  scope.updatePassClips((clip) => {
    const fields = byPath.get(clip.path);
    return fields ? withFace(clip, fields) : null;
  });
  return true;
}
