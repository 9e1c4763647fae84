// Which main screen fills the area beside the day sidebar.
import type { AppState } from "../core/app_store";
import { openItemsOf } from "../queue/render_queue_item";

export type MainScreen = "queue" | "booking" | "editor" | "import";

type ScreenInputs = Pick<AppState, "view" | "selectedCustomerId" | "importedVideos" | "dayManifest" | "renderQueue" | "video">;

export function chooseMainScreen(state: ScreenInputs): MainScreen {
  if (state.view === "queue") return "queue";
  if (state.view !== "edit") return "import";
  const id = state.selectedCustomerId;
  const inManifest = id !== null && state.dayManifest.some((customer) => customer.id === id);
  const hasClips = state.importedVideos.some((clip) => clip.customer?.id === id);
  const hasQueueItem = id !== null && openItemsOf(id, state.renderQueue).length > 0;
  if (inManifest && !hasClips && !hasQueueItem) return "booking";
  // A customer whose footage went on to the queue stands there, never on an empty import.
  if (id !== null && !hasClips && hasQueueItem) return "queue";
  return state.video ? "editor" : "import";
}

/**
 * The customer to select on its own for a new import batch: `undefined` to
 * wait (try again on the next change), null to leave the batch alone, or
 * the customer id. `handled` is the batch handled last. The batch's own
 * clips decide: a card shown while it still copies is not matched yet, so
 * it is waited for rather than given up; a batch with unassigned footage is
 * the operator's; otherwise its (first) matched customer opens, whichever
 * card of the day it is.
 */
export function autoSelection(
  state: Pick<AppState, "importBatchId" | "selectedCustomerId" | "view" | "isProcessing" | "importedVideos">,
  handled: string,
  groups: () => { customer: { id: string } | null }[],
): { handled: string; select: string | null } | undefined {
  if (state.importBatchId === handled) return { handled, select: null };
  if (state.selectedCustomerId !== null || state.view !== "import") return { handled: state.importBatchId, select: null };
  if (state.isProcessing || state.importedVideos.length === 0) return undefined;
  const inBatch = state.importedVideos.filter((clip) => clip.import_batch === state.importBatchId);
  const own = inBatch.length > 0 ? inBatch : state.importedVideos;
  if (own.some((clip) => clip.video_type === undefined && clip.qr_result === undefined)) return undefined;
  if (own.some((clip) => !clip.customer)) return { handled: state.importBatchId, select: null };
  const matched = own[0].customer?.id ?? groups().find((group) => group.customer)?.customer?.id ?? null;
  return { handled: state.importBatchId, select: matched };
}
