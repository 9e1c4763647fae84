// The import panel's own buttons that lead elsewhere: the suggested jump,
// a clip opened from a group, the editor, and the batch runs of the queue.
import { useAppStore } from "../core/app_store";
import { pickEditorClip } from "../core/clip_helpers";
import { cardStore } from "../cards/card_state";
import { suggestJumpClip } from "../workflow/detection_results";
import type { ImportedClip } from "../workflow/imported_clip";
import { combinedBatchAwaitingRecut, forgetCombinedBatch } from "./card_actions";

const app = () => useAppStore.getState();

export function markSuggestedJump(): void {
  const clip = suggestJumpClip(app().importedVideos);
  if (!clip) return;
  app().updateVideoType(clip.path, "skydive");
  if (app().selectedTrack) app().autoEdit({ reason: "suggestedJump" });
}

export function openClipInEditor(clip: ImportedClip): void {
  const customerId = clip.customer?.id ?? null;
  if (customerId !== app().selectedCustomerId) app().selectCustomer(customerId, { skipLoad: true });
  app().setUserPickedEditorClip(true);
  void app().loadVideo(clip.path, clip.customer ?? null, clip.video_type ?? "background");
}

export function openEditor(): void {
  const clip = pickEditorClip(app().importedVideos);
  if (!clip) {
    app().setView("edit");
    return;
  }
  void app().loadVideo(clip.path, clip.customer ?? null, clip.video_type ?? "background");
}

export function autoEditAndQueueAll(): void {
  void app().autoEditAndQueueAll();
}

export function queueAllCustomers(): void {
  void app().autoEditAndQueueAllCustomers({ autoSend: false });
}

/**
 * The second-card banner's re-run. The combined card's clips were held out
 * of the cut so the hand trims survive; the operator asking for the re-cut
 * brings them in first, or the re-cut would leave the second camera out.
 */
export function rerunAutoEditForSecondCard(): void {
  const batch = combinedBatchAwaitingRecut();
  if (batch) {
    useAppStore.setState((state) => ({
      importedVideos: state.importedVideos.map((clip) =>
        clip.import_batch === batch && clip.included === false ? { ...clip, included: true } : clip),
    }));
    forgetCombinedBatch();
  }
  app().autoEdit({ reason: "operatorRecut", replaceHandTrims: true });
}

export function dismissSecondCardBanner(): void {
  cardStore.setState({ secondCardBanner: false });
}
