// The store action that cuts a customer's clips (or the whole import):
// it gathers the store's state, runs the automatic edit on it, writes the
// lines, sets the result in one update, stamps it as the automatic cut and
// brings the editor's markers in line. A scope the operator trimmed by hand
// keeps its cut (only the music is lined up again) unless the operator
// asked for the automatic cut.
import type { MusicTrack } from "../core/backend_records";
import { clipName } from "../core/clip_helpers";
import { backgroundClipSeconds, defaultTemplatePreset, filmingModeFor } from "../core/dropzone_settings";
import type { ImportedClip } from "../workflow/imported_clip";
import { writeAutoEditLines, secs } from "./auto_edit_log";
import { inAutoEditScope, planAutoEdit } from "./auto_edit_plan";
import { resolveEditTemplate } from "./edit_templates";
import { fpLog } from "./fp_log";
import { PREFERRED_TRACK_ID_KEY } from "./local_music_tracks";
import { hasHandTrims, holdOutUncutClips, withoutHandTrimMarks } from "./hand_trims";
import { keptCutKeys } from "./kept_cut";
import type { MusicSync } from "./music_alignment";
import { recordManualEditStamp, scopeLabel, scopeKey } from "./manual_edit_stamps";
import type { StoreGet, StoreSet } from "./store_slice";

export interface AutoEditOptions {
  customerId?: string;
  /** Why the cut runs; it only shows in the log lines. */
  reason?: string;
  /** The operator asked for the automatic cut: it replaces their hand trims. */
  replaceHandTrims?: boolean;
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

/** What the operator is told when new footage stays out of a cut kept for its hand trims. */
export const heldOutText = (count: number, customerName?: string) =>
  `${count} new clip${count === 1 ? "" : "s"}${customerName ? ` of ${customerName}` : ""} left out of the edit, which ` +
  "keeps the trims made by hand. Include them in the clip list to use them.";

/** The scope's hand-trimmed cut stays; clips that joined since wait, and the music lines up with the kept trims. */
function keepHandCut(set: StoreSet, get: StoreGet, customerId: string | undefined, track: MusicTrack, reason?: string): void {
  const before = get().importedVideos;
  const clips = holdOutUncutClips(before, customerId);
  const heldOut = clips.filter((clip, i) => clip !== before[i]);
  if (heldOut.length > 0) {
    const who = heldOut[0].customer?.name;
    get().addNotification({ type: "info", message: heldOutText(heldOut.length, who) });
  }
  const keys = keptCutKeys(get(), clips, customerId, track);
  const slot = scopeLabel(scopeKey(customerId));
  if (!keys) {
    fpLog(`autoEdit kept hand trims slot=${slot} reason=${reason ?? "unspecified"}: no jump clip in the kept cut`, "warn");
    set({ importedVideos: clips });
    return;
  }
  fpLog(`autoEdit kept hand trims slot=${slot} reason=${reason ?? "unspecified"} ` +
    `musicStartOffset=${secs((keys.musicSync as MusicSync).music_start_offset)}s`);
  set({ importedVideos: clips, ...keys });
}

export function autoEditActions(set: StoreSet, get: StoreGet): AutoEditActions {
  return {
    autoEdit({ customerId, reason, replaceHandTrims } = {}) {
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
      if (replaceHandTrims) set((current) => ({ importedVideos: withoutHandTrimMarks(current.importedVideos, customerId) }));
      else if (hasHandTrims(get().importedVideos, customerId)) {
        keepHandCut(set, get, customerId, track, reason);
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
