// The clips in the template's order, the background clips that found no
// place, and every clip's new type for the role it plays in the cut.
import type { ClipRole, FilmingMode, ImportedClip } from "../workflow/imported_clip";
import type { AutoEditLog } from "./auto_edit_log";
import type { BackgroundSides } from "./background_sides";
import { choosePool, type CameraPools } from "./camera_pools";
import { clipName } from "../core/clip_helpers";
import type { TrimMap } from "./edit_budget";
import type { EditTemplate } from "./edit_templates";
import type { RoleClips } from "./role_clips";
import type { SkydivePlan } from "./skydive_plans";

export interface OrderContext {
  template: EditTemplate;
  mode: FilmingMode;
  pools: CameraPools;
  candidates: readonly ImportedClip[];
  roles: RoleClips;
  plans: readonly SkydivePlan[];
  sides: BackgroundSides;
  canopy: ReadonlyMap<number, ImportedClip[]>;
  used: ReadonlySet<string>;
  trims: TrimMap;
  log: AutoEditLog;
}

/** The template's walk: each segment appends its clips once, in segment order. */
export function placementOrder(context: OrderContext): ImportedClip[] {
  const { template, mode, pools, roles, plans, sides, canopy, log } = context;
  const list: ImportedClip[] = [];
  const append = (...clips: (ImportedClip | null)[]) => {
    for (const clip of clips) if (clip && !list.includes(clip)) list.push(clip);
  };
  let jumpPassed = false;
  template.segments.forEach((segment, index) => {
    switch (segment.slot) {
      case "interview":
        append(roles.opening);
        break;
      case "background": {
        const side = jumpPassed ? sides.after : sides.before;
        const named = segment.source !== undefined && segment.source !== "any";
        const pool = named ? choosePool(pools, segment.source, "background", mode, log) : null;
        append(...(pool?.ownCamera ? side.filter((clip) => pool.clips.includes(clip)) : side));
        break;
      }
      case "skydive": {
        jumpPassed = true;
        const plan = plans.find((p) => p.segmentIndex === index);
        if (plan) append(...plan.preClips, plan.primary, ...plan.postClips);
        break;
      }
      case "canopy":
        append(...(canopy.get(index) ?? []));
        break;
      case "landing":
        append(roles.landing);
        break;
      case "interview_end":
        append(...[...roles.trailing, roles.closing].filter((clip) => clip !== roles.opening && clip !== roles.landing));
        break;
      case "landing_interview":
        append(roles.landingInterview);
        break;
    }
  });
  return list;
}

/** Background clips that no segment placed leave the cut. */
export function excludeUnplacedBackground(context: OrderContext, placed: readonly ImportedClip[]): void {
  const { sides, trims, mode, log } = context;
  for (const clip of sides.pool) {
    const trim = trims.get(clip.path);
    if (placed.includes(clip) || !trim?.included) continue;
    trims.set(clip.path, { ...trim, included: false });
    log.console(`${mode}: background clip ${clipName(clip)} has no matching background segment — excluded`);
  }
}

function newType(context: OrderContext, clip: ImportedClip, onCanopy: ReadonlySet<ImportedClip>): ClipRole | undefined {
  const { roles, used } = context;
  if (clip === roles.opening || clip === roles.closing || roles.trailing.includes(clip)) return "interview";
  if (clip === roles.landingInterview) return "landing_interview";
  if (clip === roles.landing) return "landing";
  if (onCanopy.has(clip)) return "canopy";
  if (used.has(clip.path)) return "skydive";
  if (clip.video_type === "canopy") return "background";
  return clip.video_type;
}

/**
 * Every candidate with its new type, trim, inclusion and order: the placed
 * clips first, then the rest in their list order.
 */
export function orderAndRetype(context: OrderContext): ImportedClip[] {
  const placed = placementOrder(context);
  excludeUnplacedBackground(context, placed);
  const ordered = [...placed, ...context.candidates.filter((clip) => !placed.includes(clip))];
  const onCanopy = new Set([...context.canopy.values()].flat());
  return context.candidates.map((clip) => {
    const trim = context.trims.get(clip.path)!;
    const type = newType(context, clip, onCanopy);
    return {
      ...clip, ...(type !== undefined ? { video_type: type } : {}),
      trim_in: trim.trim_in, trim_out: trim.trim_out, included: trim.included, order: ordered.indexOf(clip),
    };
  });
}
