// Canopy flight: the clips after the jump that go on each canopy segment,
// each trimmed around the moment the customer talks when speech was found.
import type { FilmingMode, ImportedClip } from "../workflow/imported_clip";
import { secs, type AutoEditLog } from "./auto_edit_log";
import type { BackgroundSides } from "./background_sides";
import { choosePool, type CameraPools } from "./camera_pools";
import { speechWindowTrim } from "./canopy_plan";
import { clipName } from "../core/clip_helpers";
import type { TrimMap } from "./edit_budget";
import type { EditTemplate } from "./edit_templates";
import type { RoleClips } from "./role_clips";
import type { SkydivePlan } from "./skydive_plans";

const LEAST_CANOPY_SECS = 2;

interface CanopyContext {
  template: EditTemplate;
  mode: FilmingMode;
  pools: CameraPools;
  roles: RoleClips;
  plans: readonly SkydivePlan[];
  sides: BackgroundSides;
  trims: TrimMap;
  log: AutoEditLog;
}

export interface CanopyPlacement {
  /** The clips of each canopy segment, by segment index. */
  placed: Map<number, ImportedClip[]>;
  /** The plans and sides without the placed clips. */
  plans: readonly SkydivePlan[];
  sides: BackgroundSides;
}

/** Places the canopy clips and writes their trims into the run's trim map. */
export function placeCanopyClips(context: CanopyContext): CanopyPlacement {
  const { template, mode, pools, roles, plans, sides, trims, log } = context;
  const placed = new Map<number, ImportedClip[]>();
  const placedPaths = new Set<string>();
  const roleClips = new Set([roles.opening, roles.landing, roles.closing, roles.landingInterview, ...roles.trailing]);

  template.segments.forEach((segment, index) => {
    if (segment.slot !== "canopy") return;
    const wanted = Math.max(1, Math.floor(segment.count ?? 1));
    const pool = new Set(choosePool(pools, segment.source, "canopy", mode, log).clips);
    const qualifies = (clip: ImportedClip) =>
      pool.has(clip) && !placedPaths.has(clip.path) && !clip.needs_review && !roleClips.has(clip);
    const found = [...new Set([...plans.flatMap((plan) => plan.postClips), ...sides.after])]
      .filter(qualifies).slice(0, wanted);
    if (found.length < wanted) {
      log.once(`${mode}: canopy segment ${index + 1} (${segment.source ?? "any"}) ${found.length === 0 ? "skipped" : "under-filled"} — ` +
        `${found.length}/${wanted} post-jump clip(s) available in its pool`);
    }
    for (const clip of found) {
      const d = clip.duration ?? 0;
      const speech = speechWindowTrim(d, segment.duration ?? null, clip.speech_windows ?? []);
      if (speech) {
        const { window } = speech;
        trims.set(clip.path, { trim_in: speech.trim_in, trim_out: speech.trim_out, included: speech.trim_out - speech.trim_in >= LEAST_CANOPY_SECS });
        log.once(`${mode}: canopy clip ${clipName(clip)} placed on detected talking ${secs(window.start)}–${secs(window.end)}s ` +
          `(score ${window.score.toFixed(2)}) → trim ${secs(speech.trim_in)}–${secs(speech.trim_out)}s`);
      } else {
        const length = Math.min(d, segment.duration ?? d);
        trims.set(clip.path, { trim_in: 0, trim_out: length, included: length >= LEAST_CANOPY_SECS });
      }
      placedPaths.add(clip.path);
    }
    placed.set(index, found);
  });

  const unplaced = (clips: ImportedClip[]) => clips.filter((clip) => !placedPaths.has(clip.path));
  return {
    placed,
    plans: plans.map((plan) => ({ ...plan, postClips: unplaced(plan.postClips) })),
    sides: { ...sides, after: unplaced(sides.after) },
  };
}
