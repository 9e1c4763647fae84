// Before the day's batch queues a customer: whether their footage is still
// on its way (a card naming them is not yet in the day), whether it falls
// short of the cameras their filming mode expects, and whether it is the
// very footage of an item already queued for them.
import { groupCanRender } from "../cards/import_grouping";
import { isBrandingClip } from "../core/clip_helpers";
import { batchCountText, earlierEmail } from "../delivery/redelivery";
import type { VideoGroup } from "../workflow/customer_groups";
import type { FilmingMode, ImportedClip } from "../workflow/imported_clip";
import type { RenderQueueItem } from "./render_queue_item";

export const FOOTAGE_STILL_ARRIVING = "footage still arriving";
export const ALREADY_QUEUED = "already queued with this footage";
export const ONE_CAMERA_ONLY = "with one camera only";

/** A card the day has not taken in yet, and the customer its QR names. */
export interface CardOnTheWay {
  customerId?: string | null;
}

const cardKey = (clip: ImportedClip) => clip.safe_copy_dir || clip.import_batch || clip.path.slice(0, clip.path.lastIndexOf("/"));

/** How many cards (cameras) the clips come from. */
export function cameraCount(clips: readonly ImportedClip[]): number {
  return new Set(clips.filter((clip) => !isBrandingClip(clip)).map(cardKey)).size;
}

/** Why the customer's footage is short, or null when nothing is known to be missing. */
export function footageGap(
  customerId: string, clips: readonly ImportedClip[], mode: FilmingMode, cardsOnTheWay: readonly CardOnTheWay[],
): typeof FOOTAGE_STILL_ARRIVING | typeof ONE_CAMERA_ONLY | null {
  if (cardsOnTheWay.some((card) => card.customerId === customerId)) return FOOTAGE_STILL_ARRIVING;
  if (mode === "combi" && cameraCount(clips) < 2) return ONE_CAMERA_ONLY;
  return null;
}

/**
 * Whether an item queued for the customer (and not failed or cancelled)
 * already holds every clip the customer's edit would take now.
 */
export function queuedWithSameFootage(
  customerId: string, clips: readonly ImportedClip[], queue: readonly RenderQueueItem[],
): boolean {
  const wanted = clips.filter((clip) => clip.included !== false && !isBrandingClip(clip)).map((clip) => clip.path);
  if (wanted.length === 0) return false;
  return queue.some((item) => item.customer?.id === customerId && item.status !== "Failed" && item.status !== "Cancelled" &&
    wanted.every((path) => item.source_clips.some((clip) => clip.path === path)));
}

/** The customers the day's batch would queue now: those ready to render whose footage is not queued already. */
function batchReadyGroups(groups: readonly VideoGroup[], queue: readonly RenderQueueItem[]): VideoGroup[] {
  return groups.filter((group) => groupCanRender(group) && !queuedWithSameFootage(group.customer!.id, group.videos, queue));
}

/** How many customers the day's batch would queue now. */
export const batchReadyCount = (groups: readonly VideoGroup[], queue: readonly RenderQueueItem[]): number =>
  batchReadyGroups(groups, queue).length;

/** The batch button's count, naming how many of them would get a second video. */
export function batchButtonCount(groups: readonly VideoGroup[], queue: readonly RenderQueueItem[]): string {
  const ready = batchReadyGroups(groups, queue);
  return batchCountText(ready.length, ready.filter((group) => earlierEmail(group.customer, queue) !== null).length);
}
