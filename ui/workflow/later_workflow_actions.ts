// Store actions that the import actions call: the processing pass and the
// edit sessions, each built in its own files.
import type { StoreApi } from "../core/store_kit";
import type { AppState } from "../core/app_store";
import { saveCustomerSessionNow } from "../sessions/session_autosave";
import { restoreEditSessionAction } from "../sessions/session_restore";
import type { ProcessOptions } from "./pass_scope";
import { processingPassAction } from "./processing_pass";

export type { ProcessOptions } from "./pass_scope";

export interface LaterWorkflowActions {
  processAllVideos(options?: ProcessOptions): Promise<void>;
  /** Saves the customer's session now; callers need not wait. */
  saveAppendedCustomerSession(customerId: string): Promise<boolean>;
  restoreEditSession(customerId: string): Promise<boolean>;
}

export function laterWorkflowActions(
  set: StoreApi<AppState>["setState"],
  get: () => AppState,
): LaterWorkflowActions {
  return {
    processAllVideos: processingPassAction(set, get),
    saveAppendedCustomerSession: (customerId) => saveCustomerSessionNow(get(), customerId),
    restoreEditSession: restoreEditSessionAction(set, get),
  };
}
