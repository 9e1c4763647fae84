// After a change that moves the exit or the drop, the customer's edit is cut
// again, but only where there is a jump to cut around.
import type { AppState } from "../core/app_store";

/** The clips of the selected customer, or every clip when none is selected. */
function scopeClips(state: AppState) {
  const id = state.selectedCustomerId;
  return id ? state.importedVideos.filter((clip) => clip.customer?.id === id) : state.importedVideos;
}

/**
 * Runs the automatic edit for the selected customer (or the whole import)
 * when the scope holds a jump clip; `announce` gets the scope's text for the
 * console line. Returns whether it ran.
 */
export function recutIfJumpInScope(state: AppState, reason: string, announce: (scopeText: string) => void): boolean {
  if (!scopeClips(state).some((clip) => clip.video_type === "skydive")) return false;
  const customerId = state.selectedCustomerId;
  announce(customerId ? `{customerId: ${customerId}}` : "");
  state.autoEdit(customerId ? { customerId, reason } : { reason });
  return true;
}
