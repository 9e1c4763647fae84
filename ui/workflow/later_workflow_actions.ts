// Store actions that the import actions call but other concerns own: the
// processing pass, filming modes and edit sessions. Each
// stands here in its simplest form until its own concern replaces it.
import type { StoreApi } from "../core/store_kit";
import type { AppState } from "../core/app_store";
import type { FilmingMode } from "./imported_clip";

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
  setCustomerFilmingMode(customerId: string, mode: FilmingMode): void;
  saveAppendedCustomerSession(customerId: string): void;
}

export function laterWorkflowActions(
  set: StoreApi<AppState>["setState"],
  get: () => AppState,
): LaterWorkflowActions {
  return {
    processAllVideos: async () => {},
    setCustomerFilmingMode: (customerId, mode) =>
      set({
        filmingModeByCustomer: { ...get().filmingModeByCustomer, [customerId]: mode },
        ...(get().customer?.id === customerId ? { filmingMode: mode } : {}),
      }),
    saveAppendedCustomerSession: () => {},
  };
}
