// The music library: the service's tracks and the local ones, the selected
// track, random mode and the remembered preferred track. Changing the
// selected track's drop re-cuts the edit.
import { currentAuthToken } from "../core/auth_token";
import type { MusicTrack } from "../core/backend_records";
import { fetchMusicTracks, scanLocalMusic } from "../core/commands";
import {
  mergeScannedFiles, PREFERRED_TRACK_ID_KEY, RANDOM_MUSIC_MODE_KEY, readRandomMusicMode, readStoredLocalTracks,
  storeLocalTracks,
} from "./local_music_tracks";
import { keptCutKeys } from "./kept_cut";
import { recutIfJumpInScope } from "./recut_scope";
import type { StoreGet, StoreSet } from "./store_slice";

export interface MusicLibraryActions {
  loadMusicTracks(): Promise<void>;
  addLocalTrack(track: MusicTrack): void;
  updateLocalTrack(track: MusicTrack): void;
  removeLocalTrack(id: string): void;
  setRandomMusicMode(on: boolean): void;
  /** With `keepCut`, the edit stays as it is and the new track's drop lines up with its exit, instead of a re-cut to the track. */
  selectTrack(track: MusicTrack | null, options?: { keepCut?: boolean }): void;
}

export function initialMusicLibrary() {
  return {
    musicTracks: [] as MusicTrack[],
    localMusicTracks: readStoredLocalTracks(),
    selectedTrack: null as MusicTrack | null,
    randomMusicMode: readRandomMusicMode(),
  };
}

function quietly(step: () => void): void {
  try {
    step();
  } catch {
    // Preferences are conveniences; the choice still holds for this run.
  }
}

const replaceById = (tracks: MusicTrack[], track: MusicTrack) => tracks.map((t) => (t.id === track.id ? track : t));

export function musicLibraryActions(set: StoreSet, get: StoreGet): MusicLibraryActions {
  return {
    async loadMusicTracks() {
      let serviceTracks: MusicTrack[] = [];
      try {
        serviceTracks = await fetchMusicTracks(currentAuthToken());
      } catch {
        // Without the service the library offers the local tracks only.
      }
      try {
        const files = await scanLocalMusic();
        const localMusicTracks = mergeScannedFiles(get().localMusicTracks, files);
        storeLocalTracks(localMusicTracks);
        set({ localMusicTracks });
      } catch (error) {
        console.warn("Failed to scan local music:", error);
      }
      set({ musicTracks: [...serviceTracks, ...get().localMusicTracks] });
    },

    addLocalTrack(track) {
      // The same file imported again replaces its earlier track instead of listing it twice.
      const isSame = (t: MusicTrack) => t.id === track.id || t.file_url === track.file_url;
      const { localMusicTracks, musicTracks } = get();
      const replaced = new Set(localMusicTracks.filter(isSame).map((t) => t.id));
      const nextLocal = [...localMusicTracks.filter((t) => !isSame(t)), track];
      storeLocalTracks(nextLocal);
      set({
        localMusicTracks: nextLocal,
        musicTracks: [...musicTracks.filter((t) => t.id !== track.id && !replaced.has(t.id)), track],
      });
    },

    updateLocalTrack(track) {
      const state = get();
      const isSelected = state.selectedTrack?.id === track.id;
      console.log(`[updateLocalTrack] drop_time=${track.drop_time.toFixed(1)}, isSelected=${isSelected}`);
      const localMusicTracks = replaceById(state.localMusicTracks, track);
      storeLocalTracks(localMusicTracks);
      set({
        localMusicTracks,
        musicTracks: replaceById(state.musicTracks, track),
        ...(isSelected ? { selectedTrack: track, autoEditSummary: null } : {}),
      });
      if (!isSelected) return;
      recutIfJumpInScope(get(), "trackDropTime", (scope) =>
        console.log(`[updateLocalTrack] Directly calling autoEdit(${scope}) after drop_time change`));
    },

    removeLocalTrack(id) {
      const { localMusicTracks, musicTracks } = get();
      const nextLocal = localMusicTracks.filter((t) => t.id !== id);
      storeLocalTracks(nextLocal);
      set({ localMusicTracks: nextLocal, musicTracks: musicTracks.filter((t) => t.id !== id) });
    },

    setRandomMusicMode(on) {
      quietly(() => localStorage.setItem(RANDOM_MUSIC_MODE_KEY, on ? "true" : "false"));
      set({ randomMusicMode: on });
    },

    selectTrack(track, options = {}) {
      quietly(() => (track ? localStorage.setItem(PREFERRED_TRACK_ID_KEY, track.id) : localStorage.removeItem(PREFERRED_TRACK_ID_KEY)));
      if (!options.keepCut) {
        set({ selectedTrack: track, musicSync: null, autoEditSummary: null });
        return;
      }
      const state = get();
      const kept = track ? keptCutKeys(state, state.importedVideos, state.selectedCustomerId, track) : null;
      set({ selectedTrack: track, ...(kept ?? { musicSync: null }) });
    },
  };
}
