// Which main screen fills the area beside the day sidebar.
import type { AppState } from "../core/app_store";

export type MainScreen = "queue" | "booking" | "editor" | "import";

type ScreenInputs = Pick<AppState, "view" | "selectedCustomerId" | "importedVideos" | "dayManifest" | "renderQueue" | "video">;

export function chooseMainScreen(state: ScreenInputs): MainScreen {
  if (state.view === "queue") return "queue";
  if (state.view !== "edit") return "import";
  const id = state.selectedCustomerId;
  const inManifest = id !== null && state.dayManifest.some((customer) => customer.id === id);
  const hasClips = state.importedVideos.some((clip) => clip.customer?.id === id);
  const hasQueueItem = state.renderQueue.some((item) => {
    const queued = item as { customer?: { id?: string }; archived_at?: unknown };
    return queued.customer?.id === id && queued.archived_at == null;
  });
  if (inManifest && !hasClips && !hasQueueItem) return "booking";
  return state.video ? "editor" : "import";
}

/**
 * The customer to select on its own for a new import batch: `undefined` to
 * wait (try again on the next change), null to leave the batch alone, or
 * the customer id. `handled` is the batch handled last.
 */
export function autoSelection(
  state: Pick<AppState, "importBatchId" | "selectedCustomerId" | "view" | "isProcessing" | "importedVideos">,
  handled: string,
  groups: () => { customer: { id: string } | null }[],
): { handled: string; select: string | null } | undefined {
  if (state.importBatchId === handled) return { handled, select: null };
  if (state.selectedCustomerId !== null || state.view !== "import") return { handled: state.importBatchId, select: null };
  if (state.isProcessing || state.importedVideos.length === 0) return undefined;
  const all = groups();
  if (all.some((group) => !group.customer)) return { handled: state.importBatchId, select: null };
  return { handled: state.importBatchId, select: all.find((group) => group.customer)?.customer?.id ?? null };
}
