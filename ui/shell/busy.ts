// Whether a render or an upload is under way, which holds back installs.
// The render keys are read through the few fields this needs, so the shell
// does not depend on how the queue types its items.

interface QueueItemStatus {
  status?: string;
}

export interface BusyFields {
  activeRender?: unknown;
  isQueueingRender?: boolean;
  isBatchProcessing?: boolean;
  renderQueue?: readonly unknown[];
}

const RUNNING = new Set(["Processing", "Encoding", "Uploading"]);

export function isShellBusy(state: BusyFields): boolean {
  if (state.activeRender) return true;
  if (state.isQueueingRender || state.isBatchProcessing) return true;
  return (state.renderQueue ?? []).some((item) => RUNNING.has((item as QueueItemStatus | null)?.status ?? ""));
}
