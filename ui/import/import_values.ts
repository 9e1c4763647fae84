// What the import panel reads off the store and the card rows: whether the
// import can render and why not, which card the copied-card dialog asks
// about and what it may offer, and the two display formats of the clips.
import type { Customer, MusicTrack } from "../core/backend_records";
import { batchButtonCount } from "../queue/footage_gaps";
import type { RenderQueueItem } from "../queue/render_queue_item";
import {
  cardCombineDecision, isActiveCardStatus, isCardCopyVerified, isCardLoaded, type CardCombineDecision,
} from "../cards/card_rules";
import { formatSize } from "../cards/card_texts";
import type { CardRow } from "../cards/card_types";
import { hasMultipleCustomerGroups, isDayActionLane } from "../cards/import_grouping";
import type { VideoGroup } from "../workflow/customer_groups";
import { suggestJumpClip } from "../workflow/detection_results";
import type { ImportedClip } from "../workflow/imported_clip";

export interface ImportInputs {
  importedVideos: readonly ImportedClip[];
  importedPhotos: readonly string[];
  groups: readonly VideoGroup[];
  cardRows: Readonly<Record<string, CardRow>>;
  customer: Customer | null;
  selectedTrack: MusicTrack | null;
  isProcessing: boolean;
  wasDayImport: boolean;
  pendingCard: CardRow | null;
  renderQueue: readonly RenderQueueItem[];
}

export interface ImportValues {
  anyCardActive: boolean;
  showUnassignedGroups: boolean;
  /** The batch button's count: "(3)", or "(3 · 1 second video)". */
  batchCount: string;
  multiCustomerImport: boolean;
  dayActionLane: boolean;
  cardPhotosStillOnCard: boolean;
  importSafeToRemove: boolean;
  importCardFormatted: boolean;
  copyingIncludedCount: number;
  renderCopyReady: boolean;
  importAnalyzing: boolean;
  hasIncludedJump: boolean;
  jumpExcluded: boolean;
  suggestedJumpClip: ImportedClip | undefined;
  noTelemetryInImport: boolean;
  renderBlocker: string | null;
  showJumpQuestion: boolean;
  pendingCardDecision: CardCombineDecision;
  pendingIsQrMatch: boolean;
  pendingOffersConfirm: boolean;
  pendingCanAddToDay: boolean;
}

const isIncluded = (clip: ImportedClip) => clip.included !== false;
const isCopied = (clip: ImportedClip) => !!clip.safe_copy_verified || !clip.original_path;

export const clipFileName = (clip: ImportedClip): string =>
  clip.filename || clip.path.split(/[/\\]/).filter((part) => part !== "").pop() || clip.path;

export interface BlockerInputs {
  customer: Customer | null;
  selectedTrack: MusicTrack | null;
  hasIncludedJump: boolean;
  renderCopyReady: boolean;
  jumpExcluded: boolean;
  suggestedJumpClip: ImportedClip | undefined;
  noTelemetryInImport: boolean;
}

/** Why the import cannot render yet, the first reason that holds; null when it can. */
export function renderBlocker(values: BlockerInputs): string | null {
  if (!values.customer) return "Assign a customer first";
  if (!values.selectedTrack) return "Choose a music track";
  if (values.hasIncludedJump) return values.renderCopyReady ? null : "Copy into Sorvane must finish before rendering";
  if (values.jumpExcluded) return "Jump clip is excluded — include it to render";
  if (values.suggestedJumpClip) return `Is ${clipFileName(values.suggestedJumpClip)} the jump? Mark it as skydive to render`;
  if (values.noTelemetryInImport) {
    return "No skydive detected (no telemetry in these files) — press the Skydive button under the jump clip";
  }
  return "No skydive clip tagged — press the Skydive button under the jump clip";
}

const isUnder = (path: string, folder: string) => path === folder || path.startsWith(`${folder}/`);

export function importValues(input: ImportInputs): ImportValues {
  const clips = input.importedVideos;
  const rows = Object.values(input.cardRows);
  const included = clips.filter(isIncluded);
  const anyCardActive = rows.some((row) => isActiveCardStatus(row.status));
  const cardPhotosStillOnCard = input.importedPhotos.some((photo) => rows.some((row) => isUnder(photo, row.drivePath)));
  const renderCopyReady = included.length > 0 && included.every(isCopied);
  const hasIncludedJump = included.some((clip) => clip.video_type === "skydive");
  const jumpExcluded = !hasIncludedJump && clips.some((clip) => clip.video_type === "skydive");
  const suggestedJumpClip = suggestJumpClip(clips);
  const noTelemetryInImport = clips.some((clip) => clip.detection_status === "no_telemetry");
  const pendingCardDecision = cardCombineDecision(input.pendingCard, input.customer, clips, input.importedPhotos);
  const pendingCard = input.pendingCard;
  return {
    anyCardActive,
    showUnassignedGroups: !input.isProcessing && !anyCardActive && input.groups.some((group) => !group.customer),
    batchCount: batchButtonCount(input.groups, input.renderQueue),
    multiCustomerImport: hasMultipleCustomerGroups(input.groups),
    dayActionLane: isDayActionLane(input.groups, input.wasDayImport),
    cardPhotosStillOnCard,
    importSafeToRemove: clips.length > 0 && clips.every(isCopied) && !cardPhotosStillOnCard,
    importCardFormatted: clips.some((clip) => !!clip.card_formatted_at),
    copyingIncludedCount: included.filter((clip) => !isCopied(clip)).length,
    renderCopyReady,
    importAnalyzing: clips.length > 0 && !clips.some((clip) => clip.video_type),
    hasIncludedJump,
    jumpExcluded,
    suggestedJumpClip,
    noTelemetryInImport,
    renderBlocker: renderBlocker({
      customer: input.customer, selectedTrack: input.selectedTrack, hasIncludedJump, renderCopyReady, jumpExcluded,
      suggestedJumpClip, noTelemetryInImport,
    }),
    showJumpQuestion: !!input.customer && !!input.selectedTrack && !clips.some((clip) => clip.video_type === "skydive")
      && !!suggestedJumpClip,
    pendingCardDecision,
    pendingIsQrMatch: pendingCardDecision.kind === "qr",
    pendingOffersConfirm: pendingCardDecision.kind === "offer-confirm" || pendingCardDecision.kind === "name-match",
    pendingCanAddToDay: !!pendingCard && clips.length > 0 && isCardCopyVerified(pendingCard)
      && !isCardLoaded(pendingCard, clips, input.importedPhotos),
  };
}

/** "--" for no size, else the size as the panel shows it. */
/**
 * The start screen's line about photos loaded without videos, read from the
 * queue as it is now: once the customer's edit is queued the photos go with
 * it, so asking for the video card would send the operator after footage
 * already cut.
 */
export function photosLoadedText(
  count: number, customer: Pick<Customer, "id" | "name"> | null,
  queue: readonly Pick<RenderQueueItem, "customer" | "archived_at">[],
): string {
  const photos = `${count} photo${count === 1 ? "" : "s"} loaded${customer ? ` for ${customer.name}` : ""}`;
  const queued = !!customer && queue.some((item) => item.customer?.id === customer.id && !item.archived_at);
  return queued ? `${photos} — their edit is in the render queue` : `${photos} — import the video card to build their edit`;
}

export function fileSizeText(bytes: number | null | undefined): string {
  if (bytes === null || bytes === undefined || !bytes || Number.isNaN(bytes)) return "--";
  return formatSize(bytes);
}

/** "--:--" for no duration, else whole minutes and two-digit whole seconds. */
export function durationText(seconds: number | null | undefined): string {
  if (!seconds || Number.isNaN(seconds)) return "--:--";
  return `${Math.floor(seconds / 60)}:${String(Math.floor(seconds % 60)).padStart(2, "0")}`;
}
