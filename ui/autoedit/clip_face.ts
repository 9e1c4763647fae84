// The face fields of one clip, measured by the page's one analyzer.
import type { ImportedClip } from "../workflow/imported_clip";
import { createFaceAnalyzer, type FaceAnalyzer } from "./face_analyzer";
import { bestFaceSegment, faceHighlightStart, HIGHLIGHT_WINDOW_SECONDS, MIN_FACE_AREA, segmentFaceSamples } from "./face_samples";

export const FACE_ANALYSIS_VERSION = "face-v3";

export type ClipFaceFields = Required<
  Pick<ImportedClip, "face_best_time" | "face_score" | "face_center_x" | "face_start_time" | "face_end_time">
> & { face_highlight_start?: number; face_analysis_version: typeof FACE_ANALYSIS_VERSION };

let analyzer: FaceAnalyzer | undefined;

/** The one analyzer of the page, made on first use; tests put their own in. */
export function faceAnalyzer(): FaceAnalyzer {
  analyzer ??= createFaceAnalyzer();
  return analyzer;
}

export function setFaceAnalyzer(next: FaceAnalyzer | undefined): void {
  analyzer = next;
}

/** Where the customer is most present in the clip, or null (never throws). */
export async function analyzeClipFace(clip: Pick<ImportedClip, "path" | "duration">): Promise<ClipFaceFields | null> {
  if (!clip.path) return null;
  try {
    const { samples, intervalSeconds } = await faceAnalyzer().analyzeClip(clip.path, clip.duration ?? 0);
    if (samples.length === 0) return null;
    const segments = segmentFaceSamples(samples, {
      minFaceArea: MIN_FACE_AREA,
      maxGapSeconds: Math.max(2, 2 * intervalSeconds),
    });
    const best = bestFaceSegment(segments);
    if (!best) return null;
    const highlight = faceHighlightStart(samples, best.start, best.end, HIGHLIGHT_WINDOW_SECONDS, MIN_FACE_AREA);
    return {
      face_best_time: best.time,
      face_score: best.score,
      face_center_x: best.centerX,
      face_start_time: best.start,
      face_end_time: best.end,
      ...(highlight === null ? {} : { face_highlight_start: highlight }),
      face_analysis_version: FACE_ANALYSIS_VERSION,
    };
  } catch (error) {
    console.warn(`[FaceAnalysis] Analysis failed for ${clip.path} — middle-portion fallback:`, error);
    return null;
  }
}
