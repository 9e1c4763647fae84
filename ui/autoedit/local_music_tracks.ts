// Local tracks: audio files in the application's music folder, kept in the
// page's storage so their drops survive a restart. A local track is known
// by its file path; its id must stay unique per file.
import type { ImportedMusicFile, MusicTrack } from "../core/backend_records";

export const LOCAL_MUSIC_TRACKS_KEY = "sorvane_local_music_tracks";
export const RANDOM_MUSIC_MODE_KEY = "sorvane_random_music_mode";
export const PREFERRED_TRACK_ID_KEY = "sorvane_preferred_track_id";

const isTrack = (value: unknown): value is MusicTrack =>
  typeof value === "object" && value !== null &&
  typeof (value as MusicTrack).id === "string" && typeof (value as MusicTrack).file_url === "string";

/** The stored local tracks; anything missing or unreadable gives none. */
export function readStoredLocalTracks(): MusicTrack[] {
  try {
    const parsed: unknown = JSON.parse(localStorage.getItem(LOCAL_MUSIC_TRACKS_KEY) ?? "[]");
    return Array.isArray(parsed) ? parsed.filter(isTrack) : [];
  } catch {
    return [];
  }
}

export function storeLocalTracks(tracks: MusicTrack[]): void {
  try {
    localStorage.setItem(LOCAL_MUSIC_TRACKS_KEY, JSON.stringify(tracks));
  } catch {
    // Storage full or off: the list still holds for this run.
  }
}

export function readRandomMusicMode(): boolean {
  try {
    return localStorage.getItem(RANDOM_MUSIC_MODE_KEY) === "true";
  } catch {
    return false;
  }
}

const withoutLastExtension = (name: string) => (name.includes(".") ? name.slice(0, name.lastIndexOf(".")) : name);

/**
 * A track for a file of the music folder, with a drop guessed from its
 * length. Names that differ only in punctuation sanitize alike, so an id
 * already in `takenIds` gets a numbered suffix.
 */
export function localTrackFromFile(file: ImportedMusicFile, takenIds: ReadonlySet<string>): MusicTrack {
  const base = `local_${file.filename.replace(/[^A-Za-z0-9]/g, "_")}`;
  let id = base;
  for (let n = 2; takenIds.has(id); n++) id = `${base}_${n}`;
  const duration = file.duration;
  const intro = Math.min(8, 0.05 * duration);
  return {
    id,
    name: withoutLastExtension(file.filename),
    file_url: file.path,
    duration,
    intro_end: intro,
    buildup_start: intro,
    drop_time: Math.min(20, 0.12 * duration),
    outro_start: Math.max(duration - 20, 0.85 * duration),
  };
}

/** The known local tracks followed by one new track per scanned file whose path is not known yet. */
export function mergeScannedFiles(known: MusicTrack[], files: ImportedMusicFile[]): MusicTrack[] {
  const tracks = [...known];
  const paths = new Set(known.map((track) => track.file_url));
  const ids = new Set(known.map((track) => track.id));
  for (const file of files) {
    if (paths.has(file.path)) continue;
    const track = localTrackFromFile(file, ids);
    tracks.push(track);
    paths.add(track.file_url);
    ids.add(track.id);
  }
  return tracks;
}
