// Canopy flight in the render: where the music ducks under it, and which
// part of a canopy clip to keep when the customer is talking.
import type { SpeechWindow } from "../core/backend_records";
import type { EditTemplate } from "./edit_templates";
import { clipLength, type PlanClip } from "./edit_time";

export interface CanopyWindow {
  canopy_start_secs: number | null;
  canopy_end_secs: number | null;
}

export interface SpeechTrim {
  trim_in: number;
  trim_out: number;
  window: Pick<SpeechWindow, "start" | "end" | "score">;
}

const NO_WINDOW: CanopyWindow = { canopy_start_secs: null, canopy_end_secs: null };

/** From the start of the first canopy clip to the end of the last one, in edit time. */
export function canopyDuckWindow(template: EditTemplate, clips: readonly PlanClip[]): CanopyWindow {
  if (!template.segments.some((s) => s.slot === "canopy" && s.music === "duck")) return NO_WINDOW;
  let position = 0;
  let start: number | null = null;
  let end: number | null = null;
  for (const clip of clips) {
    const length = clipLength(clip);
    if (clip.video_type === "canopy") {
      start ??= position;
      end = position + length;
    }
    position += length;
  }
  if (start === null || end === null || !(end > start)) return NO_WINDOW;
  return { canopy_start_secs: start, canopy_end_secs: end };
}

const scoreOf = (window: Pick<SpeechWindow, "score">) => (Number.isFinite(window.score) ? window.score : 0);

/** A trim of `wanted` seconds (or the whole clip) centred on the strongest speech. */
export function speechWindowTrim(
  clipLen: number, wanted: number | null, windows: readonly Pick<SpeechWindow, "start" | "end" | "score">[],
): SpeechTrim | null {
  if (!(clipLen > 0)) return null;
  const usable = windows.filter((w) => Number.isFinite(w.start) && Number.isFinite(w.end) && w.end > w.start);
  if (usable.length === 0) return null;
  const best = usable.reduce((kept, w) =>
    scoreOf(w) > scoreOf(kept) || (scoreOf(w) === scoreOf(kept) && w.start < kept.start) ? w : kept);
  const length = wanted === null ? clipLen : Math.min(clipLen, wanted);
  const centre = (best.start + best.end) / 2;
  const trimIn = Math.min(Math.max(0, centre - length / 2), clipLen - length);
  return { trim_in: trimIn, trim_out: trimIn + length, window: { start: best.start, end: best.end, score: best.score } };
}
