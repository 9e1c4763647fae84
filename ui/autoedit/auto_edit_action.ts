// The store action that cuts a customer's clips (or the whole import):
// it gathers the store's state, runs the automatic edit on it, writes the
// lines, sets the result in one update, stamps it as the automatic cut and
// brings the editor's markers in line.
import type { MusicTrack } from "../core/backend_records";
import { clipName } from "../core/clip_helpers";
import { backgroundClipSeconds, defaultTemplatePreset, filmingModeFor } from "../core/dropzone_settings";
import type { ImportedClip } from "../workflow/imported_clip";
import { writeAutoEditLines, secs } from "./auto_edit_log";
import { inAutoEditScope, planAutoEdit } from "./auto_edit_plan";
import { resolveEditTemplate } from "./edit_templates";
import { fpLog } from "./fp_log";
import { PREFERRED_TRACK_ID_KEY } from "./local_music_tracks";
import { recordManualEditStamp } from "./manual_edit_stamps";
import type { StoreGet, StoreSet } from "./store_slice";

export interface AutoEditOptions {
  customerId?: string;
  /** Why the cut runs; it only shows in the stamp's log line. */
  reason?: string;
}

export interface AutoEditActions {
  autoEdit(options?: AutoEditOptions): void;
}

function preferredTrackId(): string | null {
  try {
    return localStorage.getItem(PREFERRED_TRACK_ID_KEY);
  } catch {
    return null;
  }
}

/** The track a customer's first cut uses when the operator chose none. */
export function pickTrackForCustomer(tracks: readonly MusicTrack[], randomMode: boolean, random = Math.random): MusicTrack {
  if (randomMode) return tracks[Math.min(tracks.length - 1, Math.floor(random() * tracks.length))];
  const preferred = preferredTrackId();
  return tracks.find((track) => track.id === preferred) ?? tracks[0];
}

/** The editor's in and out points follow its clip's new trims, in place of the current history entry. */
function syncEditorMarkers(get: StoreGet, set: StoreSet, clips: readonly ImportedClip[], customerId?: string): void {
  const { video, markers, markersHistory, markersHistoryIndex } = get();
  const clip = video && clips.find((c) => c.path === video.path);
  if (!clip || !inAutoEditScope(clip, customerId)) return;
  const next = { ...markers, trim_in: clip.trim_in ?? markers.trim_in, trim_out: clip.trim_out ?? markers.trim_out };
  if (next.trim_in === markers.trim_in && next.trim_out === markers.trim_out) return;
  fpLog(`autoEdit markers sync ${clipName(clip)}: trims ${secs(markers.trim_in)}-${secs(markers.trim_out)} → ` +
    `${secs(next.trim_in)}-${secs(next.trim_out)}`);
  set({ markers: next, markersHistory: markersHistory.map((entry, i) => (i === markersHistoryIndex ? next : entry)) });
}

export function autoEditActions(set: StoreSet, get: StoreGet): AutoEditActions {
  return {
    autoEdit({ customerId, reason } = {}) {
      const checkedCustomer = customerId ?? get().customer?.id;
      if (checkedCustomer) get().assignCombiCameraSources(checkedCustomer);

      const state = get();
      const mode = customerId ? filmingModeFor(customerId, state.filmingModeByCustomer) : state.filmingMode;
      let track = state.selectedTrack;
      if (customerId && !track && state.musicTracks.length > 0) {
        track = pickTrackForCustomer(state.musicTracks, state.randomMusicMode);
        set({ selectedTrack: track });
      }
      if (!track) {
        state.addNotification({ type: "error", message: "Select a music track first" });
        return;
      }

      const outcome = planAutoEdit({
        clips: get().importedVideos, customerId, mode, track,
        template: resolveEditTemplate(defaultTemplatePreset(), mode), backgroundClipSeconds: backgroundClipSeconds(),
      });
      writeAutoEditLines(outcome.log.lines);
      if (!outcome.done) return;

      const { clips, summary, musicSync } = outcome;
      set((current) => ({
        importedVideos: clips, autoEditSummary: summary, musicSync,
        ...(customerId
          ? { autoEditSummaryByCustomer: { ...current.autoEditSummaryByCustomer, [customerId]: { summary, musicSync } } }
          : {}),
      }));
      recordManualEditStamp(clips, customerId, reason);
      syncEditorMarkers(get, set, clips, customerId);
    },
  };
}
