// Bringing a customer's saved edit back into the import: the saved records
// are matched to the clips by path (or by a file name that is unique on both
// sides), laid over the freshly processed clips, and clips the import lacks
// are rebuilt from their safe copies on disk. A session that does not fit
// the import is left alone.
import type { AppState } from "../core/app_store";
import { currentAuthToken } from "../core/auth_token";
import type { MusicTrack } from "../core/backend_records";
import { clipName } from "../core/clip_helpers";
import { checkFileExists, loadEditSession } from "../core/commands";
import { newImportBatchId } from "../core/import_batch_id";
import type { StoreApi } from "../core/store_kit";
import type { FilmingMode, ImportedClip } from "../workflow/imported_clip";
import { customerIdsOf } from "../workflow/qr_evidence";
import { clipFromSessionRecord, mergeRestoredClip, savedName, type SavedClip } from "./session_clips";
import { runDetached, takePendingSave, whileRestoring } from "./session_saves";

const MULTI_CUSTOMER_TOAST =
  "This import still has multiple customers. Auto-Edit & Queue the remaining customers (or clear the import) before switching to another customer’s saved edit.";

const FILMING_MODES: readonly string[] = ["handcam", "outside", "combi"];
const asMode = (value: unknown): FilmingMode | null =>
  typeof value === "string" && FILMING_MODES.includes(value) ? (value as FilmingMode) : null;
const asRecord = (value: unknown): Record<string, unknown> | null =>
  value !== null && typeof value === "object" && !Array.isArray(value) ? (value as Record<string, unknown>) : null;

function sessionMode(session: Record<string, unknown>, records: SavedClip[]): FilmingMode | null {
  const own = asMode(session.filming_mode);
  if (own) return own;
  const first = records.find((record) => record.filming_mode !== undefined && record.filming_mode !== null);
  return first ? asMode(first.filming_mode) : null;
}

function counts(names: string[]): Map<string, number> {
  const seen = new Map<string, number>();
  for (const name of names) seen.set(name, (seen.get(name) ?? 0) + 1);
  return seen;
}

class Stale extends Error {}

interface Fitted {
  clips: ImportedClip[];
  preferredFresh: boolean;
}

/** The import's clips with the saved records laid over them, or null when the session does not fit. */
async function fitToImport(customerId: string, current: ImportedClip[], records: SavedClip[], state: AppState): Promise<Fitted | null> {
  const savedNames = counts(records.map(savedName));
  const currentNames = counts(current.map(clipName));
  const unique = (name: string) => savedNames.get(name) === 1 && currentNames.get(name) === 1;
  const byPath = new Map(records.map((record) => [String(record.path ?? ""), record]));
  const currentPaths = new Set(current.map((clip) => clip.path));
  const matchOf = (clip: ImportedClip): SavedClip | undefined =>
    byPath.get(clip.path) ?? (unique(clipName(clip)) ? records.find((record) => savedName(record) === clipName(clip)) : undefined);
  const present = (record: SavedClip) => currentPaths.has(String(record.path ?? "")) ||
    (unique(savedName(record)) && currentNames.has(savedName(record)));
  const missing = records.filter((record) => !present(record));

  let rebuilt: ImportedClip[] = [];
  if (missing.length > 0) {
    if (!current.every((clip) => matchOf(clip))) {
      console.warn("[Restore] Skipping stale edit session; saved clips do not match current import", {
        customerId, saved: records.map(savedName), current: current.map(clipName),
      });
      return null;
    }
    const onDisk = await Promise.all(missing.map(async (record) => {
      try {
        const [exists] = await checkFileExists(String(record.path ?? ""));
        return exists === true;
      } catch {
        return false;
      }
    }));
    const gone = missing.filter((_, i) => !onDisk[i]);
    if (gone.length > 0) {
      console.warn("[Restore] Skipping combined-session resume; saved clips are missing from disk", {
        customerId, missing: gone.map(savedName),
      });
      return null;
    }
    const batchId = newImportBatchId();
    rebuilt = missing.map((record, i) => clipFromSessionRecord(record, current.length + i, batchId));
    console.log(`[Restore] Resuming combined session: rebuilt ${rebuilt.length} clip(s) from safe copies on disk`, {
      customerId, rebuilt: rebuilt.map(clipName),
    });
  } else {
    const batchOf = (clip: ImportedClip) => clip.import_batch ?? "";
    const currentBatches = [...new Set(current.map(batchOf))];
    if (currentBatches.length > 1) {
      const coveredBatches = [...new Set(current.filter((clip) => matchOf(clip)).map(batchOf))];
      if (coveredBatches.length !== currentBatches.length) {
        console.warn("[Restore] Skipping stale edit session; it covers only a subset of the combined import batches", {
          customerId, coveredBatches, currentBatches,
        });
        return null;
      }
    }
  }

  let preferredFresh = false;
  const merged = current.map((clip, index) => {
    const saved = matchOf(clip);
    if (!saved) {
      const name = clipName(clip);
      if (!byPath.has(clip.path) && savedNames.has(name) && !unique(name)) {
        console.warn("[Restore] Skipping ambiguous filename match; clip keeps its fresh import state", { filename: name });
      }
      return clip;
    }
    const { preferredFreshDetection, video } = mergeRestoredClip(saved, clip, index, state.customer);
    preferredFresh ||= preferredFreshDetection;
    return video;
  });
  return { clips: [...merged, ...rebuilt], preferredFresh };
}

function findTrack(state: AppState, id: unknown): MusicTrack | null {
  if (typeof id !== "string" && typeof id !== "number") return null;
  return [...state.musicTracks, ...state.localMusicTracks].find((track) => String(track.id) === String(id)) ?? null;
}

export function restoreEditSessionAction(set: StoreApi<AppState>["setState"], get: () => AppState) {
  return async function restoreEditSession(customerId: string): Promise<boolean> {
    const start = get();
    if (start.isProcessing) {
      console.warn("[Restore] Skipped: an import processing pass is in flight");
      return false;
    }
    if (customerIdsOf(start.importedVideos).size > 1) {
      console.warn("[Restore] Skipped: import still holds multiple customer groups — queue them before restoring");
      start.addNotification({ type: "error", message: MULTI_CUSTOMER_TOAST, duration: 12000 });
      return false;
    }
    const taken = takePendingSave(customerId);
    const flush = () => runDetached(taken, "[Restore] Detached auto-save flush failed:");
    const token = currentAuthToken();
    if (!token) {
      flush();
      return false;
    }
    try {
      const session = asRecord(await loadEditSession(customerId, token));
      const records = Array.isArray(session?.clips_data)
        ? (session!.clips_data as unknown[]).map(asRecord).filter((record): record is SavedClip => record !== null)
        : [];
      if (!session || records.length === 0) {
        flush();
        return false;
      }
      const mode = sessionMode(session, records);
      const state = get();
      const current = state.importedVideos;
      let result: ImportedClip[];
      let preferredFresh = false;
      if (current.length > 0) {
        const fitted = await fitToImport(customerId, current, records, state);
        if (!fitted) {
          flush();
          return false;
        }
        if (get().importedVideos !== current) throw new Stale("the import changed while the session was read");
        ({ clips: result, preferredFresh } = fitted);
      } else {
        const batchId = newImportBatchId();
        result = records.map((record, index) => clipFromSessionRecord(record, index, batchId));
      }

      const music = asRecord(session.music_data) ?? {};
      const summary = asRecord(session.auto_edit_summary);
      const restoredSync = music.music_start_offset !== undefined && music.music_start_offset !== null && !preferredFresh
        ? {
          music_start_offset: Number(music.music_start_offset ?? 0),
          fade_out_at: Number(music.fade_out_at ?? 0),
          drop_lands_at: Number(music.drop_lands_at ?? 0),
          total_duration: Number(music.total_duration ?? 0),
        }
        : null;
      whileRestoring(() => set((now) => ({
        importedVideos: result,
        importBatchId: newImportBatchId(),
        wasDayImport: false,
        importHadMultiCustomers: customerIdsOf(result).size > 1,
        importSource: current.length > 0 ? now.importSource
          : typeof session.import_source === "string" ? session.import_source : "",
        ...(mode ? { filmingMode: mode, filmingModeByCustomer: { ...now.filmingModeByCustomer, [customerId]: mode } } : {}),
        selectedTrack: findTrack(now, music.selected_track_id),
        musicSync: restoredSync,
        autoEditSummary: summary && Object.keys(summary).length > 0 && !preferredFresh ? summary : null,
      })));
      console.log("[Restore] Edit session restored from API", { customerId, clips: result.length });
      return true;
    } catch (error) {
      console.warn("[Restore] Failed to restore edit session:", error);
      flush();
      return false;
    }
  };
}
