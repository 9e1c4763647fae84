// The editor clip's in and out points, exit and opening, with an undo
// history. Moving the exit or opening is written back to the clip and
// re-cuts the customer's edit. Setting the in or out point (and undo and
// redo, which move them too) writes them into the clip at once, marked as
// the operator's, and lines the music up with the trimmed cut.
import type { AppState } from "../core/app_store";
import { defaultMarkers, type Markers } from "../core/clip_helpers";
import { trimRefusal } from "../editor/timeline_rules";
import { withHandTrims } from "./hand_trims";
import { keptCutKeys } from "./kept_cut";
import { recutIfJumpInScope } from "./recut_scope";
import type { StoreGet, StoreSet } from "./store_slice";

export const MARKER_HISTORY_LIMIT = 50;
// The out point never meets the in point: a clip keeps at least this much.
const MIN_MARKER_GAP_SECS = 0.1;

export interface MarkersActions {
  setMarkers(partial: Partial<Markers>): void;
  undoMarkers(): void;
  redoMarkers(): void;
}

export const initialMarkers = {
  markers: defaultMarkers,
  markersHistory: [defaultMarkers],
  markersHistoryIndex: 0,
};

function keepGap(markers: Markers, partial: Partial<Markers>): Markers {
  if (markers.trim_in < markers.trim_out) return markers;
  if (partial.trim_in !== undefined) return { ...markers, trim_in: Math.min(markers.trim_in, markers.trim_out - MIN_MARKER_GAP_SECS) };
  if (partial.trim_out !== undefined) return { ...markers, trim_out: Math.max(markers.trim_out, markers.trim_in + MIN_MARKER_GAP_SECS) };
  return markers;
}

function withEntry(history: Markers[], index: number, markers: Markers): Markers[] {
  const kept = [...history.slice(0, index + 1), markers];
  return kept.length > MARKER_HISTORY_LIMIT ? kept.slice(kept.length - MARKER_HISTORY_LIMIT) : kept;
}

const oneDecimal = (value: number | undefined) => (value === undefined ? "undefined" : value.toFixed(1));
const sets = (partial: Partial<Markers>, key: keyof Markers) => Object.hasOwn(partial, key);

/** The clips with the editor clip's exit and opening taken from `partial`. */
function syncJumpMoments(state: AppState, partial: Partial<Markers>): Partial<AppState> {
  const video = state.video;
  if (!video) return {};
  console.log(`[setMarkers] Syncing exit/deploy to importedVideos: exit=${oneDecimal(partial.exit_time)}, ` +
    `deploy=${oneDecimal(partial.deploy_time)}, video=${video.filename}`);
  const moments: Partial<Markers> = {};
  if (sets(partial, "exit_time")) moments.exit_time = partial.exit_time;
  if (sets(partial, "deploy_time")) moments.deploy_time = partial.deploy_time;
  return {
    importedVideos: state.importedVideos.map((clip) => (clip.path === video.path ? { ...clip, ...moments } : clip)),
  };
}

/** The clips with the editor clip trimmed to `markers` by hand, and the music lined up with that cut. */
function handTrimKeys(state: AppState, markers: Markers): Partial<AppState> {
  const video = state.video;
  if (!video || !state.importedVideos.some((clip) => clip.path === video.path)) return {};
  const importedVideos = withHandTrims(state.importedVideos, video.path, markers.trim_in, markers.trim_out);
  const aligned = state.autoEditSummary != null && state.selectedTrack
    ? keptCutKeys(state, importedVideos, state.selectedCustomerId, state.selectedTrack) : null;
  return { importedVideos, ...aligned };
}

/** After a re-cut, the editor follows the clip's new trims without a new history entry. */
function followRecutTrims(get: StoreGet, set: StoreSet): void {
  const state = get();
  const clip = state.video && state.importedVideos.find((c) => c.path === state.video!.path);
  if (!clip || (clip.trim_in === undefined && clip.trim_out === undefined)) return;
  const markers = { ...state.markers, trim_in: clip.trim_in ?? state.markers.trim_in, trim_out: clip.trim_out ?? state.markers.trim_out };
  const markersHistory = state.markersHistory.map((entry, i) => (i === state.markersHistoryIndex ? markers : entry));
  set({ markers, markersHistory });
}

export function markersActions(set: StoreSet, get: StoreGet): MarkersActions {
  const moveInHistory = (index: number) => {
    const state = get();
    const markers = state.markersHistory[index];
    const current = state.markers;
    const movesTrims = markers.trim_in !== current.trim_in || markers.trim_out !== current.trim_out;
    set({ markers, markersHistoryIndex: index, ...(movesTrims ? handTrimKeys(state, markers) : {}) });
  };

  return {
    setMarkers(partial) {
      const state = get();
      const refused = trimRefusal(state.markers, partial);
      if (refused) {
        state.addNotification({ type: "error", message: refused });
        return;
      }
      const markers = keepGap({ ...state.markers, ...partial }, partial);
      const markersHistory = withEntry(state.markersHistory, state.markersHistoryIndex, markers);
      const movesJump = sets(partial, "exit_time") || sets(partial, "deploy_time");
      const movesTrims = sets(partial, "trim_in") || sets(partial, "trim_out");
      set({
        markers, markersHistory, markersHistoryIndex: markersHistory.length - 1,
        ...(movesTrims ? handTrimKeys(state, markers) : {}),
      });
      if (!movesJump) return;
      set({ ...syncJumpMoments(get(), partial), autoEditSummary: null });
      const ran = recutIfJumpInScope(get(), "markers", (scope) =>
        console.log(`[setMarkers] Directly calling autoEdit(${scope}) after exit/deploy change`));
      if (ran) followRecutTrims(get, set);
    },

    undoMarkers() {
      const { markersHistoryIndex } = get();
      if (markersHistoryIndex <= 0) return;
      moveInHistory(markersHistoryIndex - 1);
    },

    redoMarkers() {
      const { markersHistory, markersHistoryIndex } = get();
      if (markersHistoryIndex >= markersHistory.length - 1) return;
      moveInHistory(markersHistoryIndex + 1);
    },
  };
}
