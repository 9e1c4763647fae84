// The music sync a render uses must be the one of the cut it renders. The
// automatic edit's sync describes the cut it made; once the operator trims
// by hand (or a 0.1 s clip is all that is left), its drop and length no
// longer match, and the drop would land anywhere. Then the sync is made
// again from the clips about to be rendered.
import { editTotals, musicSync, type MusicSync } from "../autoedit/music_alignment";
import type { ImportedClip } from "../workflow/imported_clip";
import type { RenderClip } from "./render_queue_item";

// Closer than this, two times of the cut are the same moment.
const SAME_MOMENT_SECS = 0.05;

/**
 * Seconds from the start of `body` to the exit of its first jump clip (the
 * clip the automatic edit anchors the drop on), or null when that clip does
 * not play its exit or there is none.
 */
export function exitInCut(body: readonly RenderClip[]): number | null {
  let position = 0;
  for (const clip of body) {
    if (clip.included === false) continue;
    if (clip.video_type === "skydive") {
      const exit = clip.exit_time;
      return exit !== undefined && exit >= clip.trim_in && exit <= clip.trim_out ? position + exit - clip.trim_in : null;
    }
    position += Math.max(0, clip.trim_out - clip.trim_in);
  }
  return null;
}

export interface CutSync {
  sync: Partial<MusicSync> | null;
  /** Why the sync was made again or dropped; absent when it was kept. */
  note?: string;
}

/**
 * `sync` when it describes `body`; else the sync of `body` itself (its drop
 * on the exit the body plays), or none when the body plays no exit, so the
 * music starts from its beginning.
 */
export function renderedCutSync(sync: Partial<MusicSync> | null, body: readonly RenderClip[], dropTime: number | undefined): CutSync {
  if (!sync || dropTime === undefined || dropTime === null) return { sync };
  const edit = body.filter((clip) => clip.included !== false) as ImportedClip[];
  const totals = editTotals(edit, null);
  const exit = exitInCut(body);
  const sameLength = sync.total_duration === undefined || Math.abs(sync.total_duration - totals.total) <= SAME_MOMENT_SECS;
  const sameDrop = exit === null || sync.drop_lands_at === undefined || Math.abs(sync.drop_lands_at - exit) <= SAME_MOMENT_SECS;
  if (sameLength && sameDrop) return { sync };
  const was = `the sync was made for a ${(sync.total_duration ?? 0).toFixed(1)} s cut with its drop at ` +
    `${(sync.drop_lands_at ?? 0).toFixed(1)} s; the rendered cut is ${totals.total.toFixed(1)} s`;
  if (exit === null) return { sync: null, note: `${was} and plays no exit — the music starts from its beginning` };
  return { sync: musicSync(edit, totals, dropTime, exit, null), note: `${was} with its exit at ${exit.toFixed(1)} s — drop moved there` };
}
