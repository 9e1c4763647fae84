// The store reaction that saves the current customer's edit 2 s after the
// last relevant change, and the save of a customer added by a day import.
import type { AppState } from "../core/app_store";
import { currentAuthToken } from "../core/auth_token";
import { filmingModeFor } from "../core/dropzone_settings";
import { errorText } from "../core/error_text";
import { logToBackend } from "../core/logging";
import { clipsOfCustomer } from "../workflow/qr_evidence";
import { buildEditSessionData } from "./edit_session_record";
import { flushPendingSave, isRestoring, scheduleAutoSave, sendSession } from "./session_saves";

const WATCHED = ["importedVideos", "selectedTrack", "musicSync", "customer", "filmingMode"] as const;

/** The current customer's edit as it stands now. */
function currentSession(state: AppState, customerId: string) {
  return buildEditSessionData(customerId, clipsOfCustomer(state.importedVideos, customerId), state.filmingMode, {
    selectedTrackId: state.selectedTrack?.id,
    musicSync: state.musicSync,
    summary: state.autoEditSummary,
    importSource: state.importSource,
  });
}

export function editSessionAutoSave(state: AppState, previous: AppState): void {
  if (isRestoring()) return;
  if (!WATCHED.some((key) => state[key] !== previous[key])) return;
  const customerId = state.customer?.id;
  const previousId = previous.customer?.id;
  // The customer the operator leaves keeps the last edit made for them.
  if (previousId && previousId !== customerId) void flushPendingSave(previousId);
  if (!customerId || state.importedVideos.length === 0) return;
  scheduleAutoSave({ customerId, data: currentSession(state, customerId) });
}

/** Saves the customer's session now; true when the service took it. */
export async function saveCustomerSessionNow(state: AppState, customerId: string): Promise<boolean> {
  if (!currentAuthToken() || !customerId) return false;
  const clips = clipsOfCustomer(state.importedVideos, customerId);
  if (clips.length === 0) return false;
  const isCurrent = state.customer?.id === customerId;
  const kept = state.autoEditSummaryByCustomer[customerId];
  const summary = kept?.summary ?? (isCurrent ? state.autoEditSummary : undefined);
  const musicSync = kept?.musicSync ?? (isCurrent ? state.musicSync : undefined);
  const mode = filmingModeFor(customerId, state.filmingModeByCustomer);
  const data = buildEditSessionData(customerId, clips, mode, {
    selectedTrackId: state.selectedTrack?.id, musicSync, summary, importSource: state.importSource,
  });
  const outcome = await sendSession(data);
  if (outcome.saved) {
    logToBackend(`session saved for appended customer ${customerId} (${clips.length} clips, mode ${mode})`);
    return true;
  }
  const error = "error" in outcome && outcome.error !== undefined ? errorText(outcome.error) : "not signed in";
  logToBackend(`session save FAILED for customer ${customerId}: ${error.slice(0, 150)}`, "warn");
  return false;
}
