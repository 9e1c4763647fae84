// The built-in edit templates: the shape of a customer's finished video as an
// ordered list of segments. They are constant data; a dropzone only chooses
// among them, and a preset made for another filming mode is never used.
import type { FilmingMode } from "../workflow/imported_clip";

export type TemplateSlot =
  | "intro" | "interview" | "background" | "skydive" | "canopy" | "landing" | "landing_interview" | "interview_end";
export type SegmentSource = "handcam" | "outside" | "any";
export type MusicDirective = "continue" | "duck" | "fade_out_swell" | "new_song_on_exit" | "new_song_before_exit";
export type ReplayStyle = "replay_after" | "inline" | "inline_repeat";
export type EndingStyle = "fade_black" | "fade_black_music_swell";

export interface TemplateReplay {
  slomo_seconds: number;
  style?: string;
}

export interface TemplateSegment {
  slot: string;
  source?: SegmentSource;
  voice?: "keep" | "mute";
  /** Absent means `continue`; any text is accepted and unknown ones warn. */
  music?: string;
  transition: "cut" | "fade";
  duration?: number;
  count?: number;
  post_opening_extra?: number;
  replay?: TemplateReplay;
  switch_lead_clips?: number;
}

export interface EditTemplate {
  id: string;
  name: string;
  mode: FilmingMode;
  intercut?: boolean;
  segments: readonly TemplateSegment[];
}

/** Seconds a jump clip runs on after the canopy opens, per camera. */
export const HANDCAM_POST_OPENING_SECS = 9;
export const OUTSIDE_POST_OPENING_SECS = 3;

export const AUTO_EDIT_SLOTS: readonly string[] =
  ["interview", "background", "skydive", "canopy", "landing", "landing_interview", "interview_end"];
export const HONOURED_MUSIC: readonly string[] =
  ["continue", "duck", "fade_out_swell", "new_song_on_exit", "new_song_before_exit"];

const cut = (slot: TemplateSlot, more: Partial<TemplateSegment> = {}): TemplateSegment =>
  ({ slot, ...more, transition: more.transition ?? "cut" });
const repeated = (times: number, segment: TemplateSegment): TemplateSegment[] =>
  Array.from({ length: times }, () => segment);

const HANDICAM_DEFAULT: EditTemplate = {
  id: "handicam-default",
  name: "Handicam (default)",
  mode: "handcam",
  segments: [
    cut("interview", { voice: "keep" }),
    cut("background"),
    cut("skydive", { music: "continue", post_opening_extra: HANDCAM_POST_OPENING_SECS }),
    cut("background"),
    cut("landing", { duration: 10 }),
    cut("interview_end", { voice: "keep" }),
  ],
};

const OUTSIDE_DEFAULT: EditTemplate = {
  id: "outside-default",
  name: "Outside camera (default)",
  mode: "outside",
  segments: [
    cut("interview", { voice: "keep" }),
    cut("background"),
    cut("skydive", { music: "continue", post_opening_extra: OUTSIDE_POST_OPENING_SECS }),
    cut("background"),
    cut("landing", { voice: "keep", duration: 15 }),
    cut("interview_end", { voice: "keep" }),
  ],
};

const COMBI_DEFAULT: EditTemplate = {
  id: "combi-default",
  name: "Combi (outside + handicam)",
  mode: "combi",
  intercut: true,
  segments: [
    cut("interview", { source: "outside", voice: "keep" }),
    cut("background", { source: "outside" }),
    cut("background", { source: "handcam" }),
    cut("skydive", { source: "handcam", music: "continue", post_opening_extra: HANDCAM_POST_OPENING_SECS }),
    cut("skydive", { source: "outside", music: "continue", post_opening_extra: OUTSIDE_POST_OPENING_SECS }),
    cut("canopy", { source: "handcam", music: "duck", duration: 12, count: 3 }),
    cut("landing", { source: "outside", voice: "keep", duration: 15 }),
    cut("interview_end", { source: "outside", voice: "keep" }),
  ],
};

const PELDA_HANDICAM: EditTemplate = {
  id: "pelda-handicam",
  name: "Pelda (handicam)",
  mode: "handcam",
  segments: [
    cut("interview", { voice: "mute", music: "continue", duration: 8 }),
    cut("background", { duration: 20 }),
    ...repeated(6, cut("background", { duration: 10 })),
    cut("skydive", { music: "continue", post_opening_extra: 15 }),
    cut("canopy", { duration: 10 }),
    cut("canopy", { duration: 10 }),
    cut("interview_end", { voice: "mute", music: "continue" }),
  ],
};

const HALDVIK_COMBI: EditTemplate = {
  id: "haldvik-combi",
  name: "Haldvik (combi)",
  mode: "combi",
  segments: [
    cut("intro", { transition: "fade" }),
    cut("interview", { source: "outside", voice: "keep", transition: "fade" }),
    ...repeated(5, cut("background", { source: "outside", transition: "fade", duration: 10 })),
    cut("skydive", { source: "handcam", music: "new_song_on_exit", post_opening_extra: 10, replay: { slomo_seconds: 10 } }),
    cut("skydive", { source: "outside", music: "new_song_on_exit" }),
    cut("canopy", { source: "handcam", music: "duck", duration: 25 }),
    cut("landing_interview", { source: "outside", voice: "keep", music: "fade_out_swell", transition: "fade" }),
  ],
};

const TWO_SONG_SLOMO: EditTemplate = {
  id: "two-song-slomo",
  name: "Two-song (slomo exit)",
  mode: "combi",
  segments: [
    cut("interview", { source: "outside", voice: "keep", music: "continue" }),
    cut("background", { source: "outside", music: "continue" }),
    cut("background", { source: "handcam", music: "new_song_before_exit" }),
    cut("skydive", {
      source: "handcam", music: "continue", post_opening_extra: HANDCAM_POST_OPENING_SECS, replay: { slomo_seconds: 10 },
    }),
    cut("skydive", { source: "outside", music: "continue", post_opening_extra: OUTSIDE_POST_OPENING_SECS }),
    cut("canopy", { source: "handcam", music: "duck", duration: 12, count: 3 }),
    cut("landing", { source: "outside", voice: "keep", duration: 15 }),
    cut("interview_end", { source: "outside", voice: "keep" }),
  ],
};

export const BUILT_IN_TEMPLATES: readonly EditTemplate[] =
  [HANDICAM_DEFAULT, OUTSIDE_DEFAULT, COMBI_DEFAULT, PELDA_HANDICAM, HALDVIK_COMBI, TWO_SONG_SLOMO];

const PRESETS: ReadonlyMap<string, EditTemplate> = new Map([
  [PELDA_HANDICAM.id, PELDA_HANDICAM],
  [HALDVIK_COMBI.id, HALDVIK_COMBI],
  [TWO_SONG_SLOMO.id, TWO_SONG_SLOMO],
  ["pelda", PELDA_HANDICAM],
  ["haldvik", HALDVIK_COMBI],
]);

export function defaultTemplateForMode(mode: unknown): EditTemplate {
  if (mode === "outside") return OUTSIDE_DEFAULT;
  if (mode === "combi") return COMBI_DEFAULT;
  return HANDICAM_DEFAULT;
}

/** The dropzone's preset when it serves this filming mode, else the mode's default. */
export function resolveEditTemplate(preset: string | null | undefined, mode: unknown): EditTemplate {
  const chosen = preset ? PRESETS.get(preset) : undefined;
  return chosen && chosen.mode === mode ? chosen : defaultTemplateForMode(mode);
}

export function normalizeFilmingMode(value: unknown): FilmingMode | null {
  return value === "handcam" || value === "outside" || value === "combi" ? value : null;
}

export function endingStyleForTemplate(template: EditTemplate): EndingStyle {
  const last = template.segments[template.segments.length - 1];
  return last?.music === "fade_out_swell" ? "fade_black_music_swell" : "fade_black";
}

/** One text per directive of the template that the automatic edit does not honour. */
export function templateDirectiveWarnings(template: EditTemplate): string[] {
  const warnings: string[] = [];
  template.segments.forEach((segment, index) => {
    const prefix = `segment ${index + 1} (${segment.slot})`;
    const { slot } = segment;
    if (!AUTO_EDIT_SLOTS.includes(slot)) {
      warnings.push(`${prefix}: slot not filled by auto-edit yet — skipped (intro/outro branding is added at render time)`);
    }
    if (segment.duration !== undefined && !["landing", "background", "canopy"].includes(slot)) {
      warnings.push(`${prefix}: duration ignored — ${slot} uses natural/detected length in Phase A`);
    }
    if (segment.count !== undefined && slot !== "canopy") {
      warnings.push(`${prefix}: count ignored — all available clips are used`);
    }
    if (segment.post_opening_extra !== undefined && slot !== "skydive") {
      warnings.push(`${prefix}: post_opening_extra only applies to skydive segments`);
    }
    if (segment.music !== undefined && !HONOURED_MUSIC.includes(segment.music)) {
      warnings.push(`${prefix}: music '${segment.music}' degrades to the single continued music bed (Phase C)`);
    }
    if (segment.voice === "mute") warnings.push(`${prefix}: voice mute degrades to voice kept (Phase C)`);
  });
  return warnings;
}
