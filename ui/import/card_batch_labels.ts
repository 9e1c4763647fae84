// Which card each import batch came from, for the card headings of a
// customer group. Kept for the whole run of the application: a batch id is
// never reused, so an old label can never name a new batch.
import { createStore } from "../core/store_kit";

export const cardBatchLabels = createStore<{ labels: Record<string, string> }>()(() => ({ labels: {} }));

export function labelCardBatch(batchId: string, label: string): void {
  if (!batchId) return;
  cardBatchLabels.setState((state) => ({ labels: { ...state.labels, [batchId]: label } }));
}

export const cardBatchLabel = (batchId: string | undefined): string | undefined =>
  batchId === undefined ? undefined : cardBatchLabels.getState().labels[batchId];
