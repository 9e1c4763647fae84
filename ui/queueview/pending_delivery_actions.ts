// STAND-IN, to be replaced when delivery and the queue's batch actions join
// the store: the store keys and actions the queue view, the photo review and
// the day sidebar call, typed here, with the smallest working version of
// each installed only where the store has none yet. Once the real ones are
// in the store, this file shrinks to:
//   export { lastDeliveryState } from "../delivery/send_render";
//   export type QueueViewStore = AppState;
//   export const useQueueStore = useAppStore;
import { useAppStore, type AppState } from "../core/app_store";
import type { StoreApi, UseBoundStore } from "../core/store_kit";
import type { RenderQueueItem } from "../queue/render_queue_item";

export interface BatchProgress {
  current: number;
  total: number;
  currentName: string;
}

export interface QueueViewStore extends AppState {
  batchProgress: BatchProgress | null;
  photoReviewRenderId: string | null;
  photoReviewManualEmail?: string;
  requestSendRender(renderId: string, manualEmail?: string): void;
  confirmPhotoReviewSend(photos: string[], photosPurchasedUpfront?: boolean): Promise<boolean>;
  cancelPhotoReview(): void;
  retryRender(renderId: string): void;
  editRender(renderId: string): void;
  removeFromQueue(renderId: string): void;
  archiveRender(renderId: string): void;
  autoEditAndQueueAllCustomers(options?: { autoSend?: boolean }): Promise<unknown>;
  sendAllReady(): Promise<void>;
}

export const useQueueStore = useAppStore as unknown as UseBoundStore<StoreApi<QueueViewStore>>;

/** The delivery state of the item's last send in this run; none until delivery is in place. */
export const lastDeliveryState = (renderId: string): string | undefined => {
  void renderId;
  return undefined;
};

const UNAVAILABLE = "Sending is not available in this build yet.";

function standIns(): Partial<QueueViewStore> {
  const { getState, setState } = useQueueStore;
  const unavailable = () => getState().addNotification({ type: "error", message: UNAVAILABLE });
  const mapItem = (id: string, change: (item: RenderQueueItem) => RenderQueueItem) =>
    setState((state) => ({ renderQueue: state.renderQueue.map((item) => (item.id === id ? change(item) : item)) }));
  const hasPhotos = (item: RenderQueueItem | undefined) =>
    !!item && ((item.imported_photos?.length ?? 0) > 0 || (item.selected_photos?.length ?? 0) > 0);
  return {
    batchProgress: null,
    photoReviewRenderId: null,
    requestSendRender: (renderId, manualEmail) => {
      const item = getState().renderQueue.find((candidate) => candidate.id === renderId);
      if (hasPhotos(item)) setState({ photoReviewRenderId: renderId, photoReviewManualEmail: manualEmail });
      else unavailable();
    },
    confirmPhotoReviewSend: async (photos, purchased) => {
      const id = getState().photoReviewRenderId;
      if (id) {
        mapItem(id, (item) => {
          const next = { ...item, selected_photos: photos, photos_purchased_upfront: purchased ?? false };
          delete next.uploaded_photos_at;
          return next;
        });
      }
      setState({ photoReviewRenderId: null, photoReviewManualEmail: undefined });
      unavailable();
      return false;
    },
    cancelPhotoReview: () => setState({ photoReviewRenderId: null, photoReviewManualEmail: undefined }),
    retryRender: unavailable,
    editRender: unavailable,
    removeFromQueue: (renderId) =>
      setState((state) => ({ renderQueue: state.renderQueue.filter((item) => item.id !== renderId) })),
    archiveRender: (renderId) =>
      mapItem(renderId, (item) => (item.sent_at ? { ...item, archived_at: new Date().toISOString() } : item)),
    autoEditAndQueueAllCustomers: async () => unavailable(),
    sendAllReady: async () => {
      unavailable();
    },
  };
}

// Only what the store lacks, so the real actions win as soon as they exist.
const present = useQueueStore.getState() as unknown as Record<string, unknown>;
const missing = Object.fromEntries(Object.entries(standIns()).filter(([key]) => !(key in present)));
if (Object.keys(missing).length > 0) useQueueStore.setState(missing);
