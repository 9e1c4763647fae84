// One machine may serve several dropzones: when the signed-in user belongs
// to another dropzone than the last one, that dropzone's day stays behind.
import { clearManualEditStamps } from "../autoedit/manual_edit_stamps";
import type { AppState } from "./app_store";
import type { AuthState } from "./auth_store";
import { defaultMarkers } from "./clip_helpers";
import { logToBackend } from "./logging";

export const ACTIVE_DROPZONE_KEY = "sorvane_active_dropzone_v1";
const DAY_STATE_KEYS = ["sorvane_completed_ingests_v1", "sorvane_render_queue"];

function quietly<T>(step: () => T): T | null {
  try {
    return step();
  } catch {
    return null;
  }
}

export const EMPTY_DAY: Partial<AppState> = {
  importedVideos: [], importedPhotos: [], dayManifest: [], renderQueue: [], notifications: [],
  importBatchId: "", importPath: "", importSource: "",
  video: null, customer: null, selectedCustomerId: null, autoEditSummary: null, musicSync: null,
  selectedTrack: null, importedPhotoSelection: null,
  autoEditSummaryByCustomer: {}, filmingModeByCustomer: {},
  markers: defaultMarkers, markersHistory: [defaultMarkers], markersHistoryIndex: 0,
  userPickedEditorClip: false, wasDayImport: false, importHadMultiCustomers: false,
  activeRender: null,
};

export function switchDropzoneIfNeeded(auth: AuthState, resetApp: (changes: Partial<AppState>) => void): void {
  const dropzoneId = auth.user?.dropzone_id;
  if (dropzoneId === undefined || dropzoneId === null || dropzoneId === "") return;
  const next = String(dropzoneId);
  const previous = quietly(() => localStorage.getItem(ACTIVE_DROPZONE_KEY));
  if (previous === next) return;
  quietly(() => localStorage.setItem(ACTIVE_DROPZONE_KEY, next));
  if (previous === null) return; // the first sign-in on this machine only records it

  logToBackend(`dropzone switch (${previous} → ${next}): clearing the previous dropzone's local day state`, "warn");
  for (const key of DAY_STATE_KEYS) quietly(() => localStorage.removeItem(key));
  clearManualEditStamps();
  resetApp(EMPTY_DAY);
}
