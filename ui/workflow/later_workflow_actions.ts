// Store actions that the import actions call but other concerns own: the
// processing pass and edit sessions. Each
// stands here in its simplest form until its own concern replaces it.
import type { StoreApi } from "../core/store_kit";
import type { AppState } from "../core/app_store";

export interface ProcessOptions {
  batchId?: string;
  clipPaths?: string[];
  photoPaths?: string[];
  statusLabel?: string;
  allowDaySegmentation?: boolean;
  suppressAutoEdit?: boolean;
  suppressReason?: string;
  dayAppend?: boolean;
}

export interface LaterWorkflowActions {
  processAllVideos(options?: ProcessOptions): Promise<void>;
  saveAppendedCustomerSession(customerId: string): void;
  restoreEditSession(customerId: string): Promise<boolean>;
}

export function laterWorkflowActions(
  _set: StoreApi<AppState>["setState"],
  _get: () => AppState,
): LaterWorkflowActions {
  return {
    processAllVideos: async () => {},
    saveAppendedCustomerSession: () => {},
    restoreEditSession: async () => false,
  };
}
