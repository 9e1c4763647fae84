// Which clips a queued render is made of, and whether they may be rendered
// at all: the import's clips with the editor's live markers, narrowed to the
// customer, checked for cards still being copied, in edit order.
import type { AppState } from "../core/app_store";
import type { Customer } from "../core/backend_records";
import { clipName } from "../core/clip_helpers";
import type { ImportedClip } from "../workflow/imported_clip";
import { photoOwnerOf } from "../workflow/photo_owners";
import { isIntroClip, isOutroClip, toRenderClip, type RenderClip } from "./render_queue_item";

export interface QueueRenderOptions {
  /** The customer whose clips form the item. */
  customerId?: string;
  /** With `customerId`: leave the rest of the import in place. */
  keepImportState?: boolean;
  /** Arm automatic delivery when the item is eligible. */
  autoSend?: boolean;
}

export type ScopeState = Pick<AppState,
  "importedVideos" | "importedPhotos" | "video" | "videoType" | "markers" | "customer" |
  "selectedCustomerId">;

export interface QueueScope {
  customerId?: string;
  keepImportState: boolean;
  customer: Customer | null;
  sourceClips: RenderClip[];
  /** Whose photos go with the item: its customer's id, or "" for footage without a customer. */
  photoOwner: string;
}

export interface QueueRefusal {
  refused: string;
  toast: boolean;
}

export const NO_CLIPS_FOR_CUSTOMER = "Cannot queue: no clips are assigned to that customer";
export const NO_CLIPS_TO_RENDER = "No clips to render";
export const stillCopyingText = (name: string) =>
  `Still copying ${name} into Sorvane. Wait for the card to be safe before rendering.`;
export const severalCustomersText = (count: number) =>
  `Cannot queue: these clips belong to ${count} customers. Select one customer and queue their video.`;

const isBranding = (clip: ImportedClip) => isIntroClip(clip) || isOutroClip(clip);
const customerIds = (clips: readonly ImportedClip[]) =>
  new Set(clips.map((clip) => clip.customer?.id).filter((id): id is string => !!id));

/** The import's clips, the one open in the editor carrying the editor's current markers. */
function withEditorMarkers(state: ScopeState): ImportedClip[] {
  const open = state.video?.path;
  if (!open) return state.importedVideos;
  const { trim_in, trim_out, exit_time, deploy_time } = state.markers;
  return state.importedVideos.map((clip) => {
    if (clip.path !== open) return clip;
    const live: ImportedClip = { ...clip, trim_in, trim_out };
    // A moment the editor does not hold keeps the record's value.
    if (exit_time !== undefined) live.exit_time = exit_time;
    if (deploy_time !== undefined) live.deploy_time = deploy_time;
    return live;
  });
}

/**
 * Without a customer named, a render of several customers' clips would give
 * one customer the others' footage: it is narrowed to the selected customer
 * when there is one among them, else refused.
 */
function narrowedCustomer(state: ScopeState, ownClips: readonly ImportedClip[]): string | QueueRefusal | undefined {
  const ids = customerIds(ownClips);
  if (ids.size <= 1) return undefined;
  const selected = state.selectedCustomerId ?? state.customer?.id;
  if (selected && ids.has(selected)) return selected;
  return { refused: severalCustomersText(ids.size), toast: true };
}

/** The one clip open in the editor, for an edit with no included clip. */
function editorClip(state: ScopeState): RenderClip | null {
  const video = state.video;
  if (!video) return null;
  const record = state.importedVideos.find((clip) => clip.path === video.path);
  const type = record?.video_type ?? state.videoType;
  if (isBranding({ path: video.path, filename: video.filename, video_type: type })) return null;
  const clip: RenderClip = {
    path: video.path,
    filename: video.filename,
    trim_in: state.markers.trim_in,
    trim_out: state.markers.trim_out,
    duration: video.duration ?? 0,
    video_type: type,
    included: true,
    order: 0,
    original_path: video.path,
  };
  const createdAt = record?.created_at ?? video.created_at;
  if (createdAt !== undefined) clip.created_at = createdAt;
  if (record) {
    for (const key of ["camera_source", "face_best_time", "face_score", "face_center_x", "face_start_time",
      "face_end_time", "face_highlight_start", "face_analysis_version"] as const) {
      if (record[key] !== undefined) (clip as unknown as Record<string, unknown>)[key] = record[key];
    }
  }
  return clip;
}

export function queueScope(state: ScopeState, options: QueueRenderOptions): QueueScope | QueueRefusal {
  const clips = withEditorMarkers(state);
  const ownClips = clips.filter((clip) => !isBranding(clip));
  let customerId = options.customerId || undefined;
  let keepImportState = !!options.keepImportState;
  if (!customerId) {
    const narrowed = narrowedCustomer(state, ownClips);
    if (typeof narrowed === "object") return narrowed;
    if (narrowed !== undefined) {
      customerId = narrowed;
      // The other customers' clips and edits stay for their own renders.
      keepImportState = true;
    }
  }
  const scope = customerId ? ownClips.filter((clip) => clip.customer?.id === customerId) : ownClips;

  let customer: Customer | null;
  if (customerId) {
    customer = scope.find((clip) => clip.customer?.id === customerId)?.customer ?? null;
    if (!customer) return { refused: NO_CLIPS_FOR_CUSTOMER, toast: true };
  } else {
    customer = state.customer ?? scope.find((clip) => clip.customer)?.customer ?? null;
  }

  const included = scope.filter((clip) => clip.included !== false);
  const copying = included.find((clip) => clip.original_path && clip.safe_copy_verified !== true);
  if (copying) return { refused: stillCopyingText(clipName(copying)), toast: true };

  // A photo goes only with the customer whose card or folder it came from.
  const photoOwner = photoOwnerOf(scope, customerId);

  // Equal orders keep their list order (the sort is stable).
  let sourceClips = [...included].sort((a, b) => (a.order ?? 0) - (b.order ?? 0))
    .map((clip, index) => toRenderClip(clip, index));
  if (sourceClips.length === 0 && !customerId) {
    const open = editorClip(state);
    if (open) sourceClips = [open];
  }
  if (sourceClips.length === 0) return { refused: NO_CLIPS_TO_RENDER, toast: false };
  return { customerId, keepImportState, customer, sourceClips, photoOwner };
}
