// Small clip sets for the automatic edit's tests: every clip is named by a
// short word, lives at /cards/<word>.mp4 and carries only what a case needs.
import type { Customer, MusicTrack } from "../../core/backend_records";
import type { FilmingMode, ImportedClip } from "../../workflow/imported_clip";
import { planAutoEdit, type AutoEditOutcome } from "../auto_edit_plan";
import { resolveEditTemplate, type EditTemplate } from "../edit_templates";

export const clip = (name: string, fields: Partial<ImportedClip> = {}): ImportedClip =>
  ({ path: `/cards/${name}.mp4`, filename: `${name}.mp4`, ...fields });

export const customer = (id: string): Customer =>
  ({ id, name: id, email: "", jump_date: "", qr_code: "", video_status: "" });

/** Drop at 45 s after a 12 s build-up: a jump's lead-in is min(12, exit, 8). */
export const TRACK: MusicTrack = {
  id: "t1", name: "Skyline", file_url: "/music/skyline.mp3", duration: 180,
  intro_end: 8, buildup_start: 33, drop_time: 45, outro_start: 160,
};

export interface PlanCase {
  clips: ImportedClip[];
  mode: FilmingMode;
  template?: EditTemplate | string;
  track?: Pick<MusicTrack, "name" | "drop_time" | "buildup_start">;
  customerId?: string;
  backgroundClipSeconds?: unknown;
}

export function runPlan({ clips, mode, template, track = TRACK, customerId, backgroundClipSeconds }: PlanCase): AutoEditOutcome {
  const chosen = typeof template === "object" ? template : resolveEditTemplate(template ?? null, mode);
  return planAutoEdit({ clips, mode, template: chosen, track, customerId, backgroundClipSeconds });
}

/** The finished edit, or a failure naming why there is none. */
export function finished(outcome: AutoEditOutcome) {
  if (!outcome.done) throw new Error(`no edit: ${outcome.log.texts().join(" | ")}`);
  return outcome;
}

/** Each clip of the result as "name type in–out included order", for one readable comparison. */
export function cutOf(clips: readonly ImportedClip[]): string[] {
  const round = (value: number | undefined) => (value === undefined ? "-" : String(Math.round(value * 1000) / 1000));
  return [...clips].sort((a, b) => (a.order ?? 0) - (b.order ?? 0)).map((c) =>
    `${c.filename!.replace(".mp4", "")} ${c.video_type} ${round(c.trim_in)}-${round(c.trim_out)} ${c.included === false ? "out" : "in"}`);
}
