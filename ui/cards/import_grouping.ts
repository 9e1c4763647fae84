// The import seen as cards and customer groups: which cards (import
// batches) it is made of, why a group cannot render yet, and whether a
// group is suspiciously long next to the others.
import type { VideoGroup } from "../workflow/customer_groups";
import type { CameraSource, ImportedClip } from "../workflow/imported_clip";

export interface ImportCard {
  batchId: string | undefined;
  cardNumber: number;
  clips: ImportedClip[];
  cameraSource: CameraSource | null;
}

export const cameraSourceLabels: Record<CameraSource, string> = { handcam: "Handicam", outside: "Outside" };

export function cardsFromBatches(clips: readonly ImportedClip[]): ImportCard[] {
  const cards = new Map<string | undefined, ImportCard>();
  for (const clip of clips) {
    let card = cards.get(clip.import_batch);
    if (!card) {
      card = { batchId: clip.import_batch, cardNumber: cards.size + 1, clips: [], cameraSource: null };
      cards.set(clip.import_batch, card);
    }
    card.clips.push(clip);
  }
  return [...cards.values()].map((card) => ({ ...card, cameraSource: commonCameraSource(card.clips) }));
}

export function commonCameraSource(clips: readonly ImportedClip[]): CameraSource | null {
  const first = clips[0]?.camera_source;
  if (!first) return null;
  return clips.every((clip) => clip.camera_source === first) ? first : null;
}

export const otherCameraSource = (source: CameraSource | null | undefined): CameraSource =>
  source === "outside" ? "handcam" : "outside";

const isIncluded = (clip: ImportedClip) => clip.included !== false;

export const groupDuration = (group: VideoGroup): number =>
  group.videos.filter(isIncluded).reduce((sum, clip) => sum + (clip.duration ?? 0), 0);

export function groupRenderBlocker(group: VideoGroup): string | null {
  if (!group.customer) return "Assign a customer first";
  const included = group.videos.filter(isIncluded);
  if (!included.some((clip) => clip.video_type === "skydive")) {
    return "No skydive clip tagged — press the Skydive button under the jump clip";
  }
  if (included.some((clip) => clip.original_path && !clip.safe_copy_verified)) {
    return "Copy into Sorvane must finish before rendering";
  }
  return null;
}

export const groupCanRender = (group: VideoGroup): boolean => !!group.customer && groupRenderBlocker(group) === null;
export const countCustomerGroups = (groups: readonly VideoGroup[]): number => groups.filter((g) => g.customer).length;
export const hasMultipleCustomerGroups = (groups: readonly VideoGroup[]): boolean => countCustomerGroups(groups) > 1;
export const isDayActionLane = (groups: readonly VideoGroup[], wasDayImport: boolean): boolean =>
  wasDayImport || hasMultipleCustomerGroups(groups);

/** "group": assign only this group's clips; "all": every loaded clip. */
export function groupAssignScope(group: VideoGroup, groups: readonly VideoGroup[]) {
  return {
    scope: hasMultipleCustomerGroups(groups) ? ("group" as const) : ("all" as const),
    clipPaths: group.videos.map((clip) => clip.path),
  };
}

export function medianOf(values: readonly number[]): number {
  if (values.length === 0) return 0;
  const sorted = [...values].sort((a, b) => a - b);
  const middle = Math.floor(sorted.length / 2);
  return sorted.length % 2 === 1 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
}

/** A customer group more than twice as long as the median of at least three. */
export function isOutlierGroup(group: VideoGroup, groups: readonly VideoGroup[]): boolean {
  if (!group.customer) return false;
  const withCustomer = groups.filter((g) => g.customer);
  if (withCustomer.length < 3) return false;
  const durations = withCustomer.map(groupDuration).filter((d) => d > 0);
  if (durations.length < 3) return false;
  const median = medianOf(durations);
  if (median <= 0) return false;
  return groupDuration(group) > 2 * median;
}
