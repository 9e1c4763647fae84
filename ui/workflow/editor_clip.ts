// Opening a clip in the editor: the record the editor plays when the core
// cannot read the file's metadata, the markers the clip opens with, and
// the markers of the clip being left, written back into its record.
import { formatFpValue } from "../autoedit/clip_fingerprint";
import { fpLog } from "../autoedit/fp_log";
import type { VideoInfo } from "../core/backend_records";
import { baseName, clipName, defaultMarkersForType, type Markers } from "../core/clip_helpers";
import type { ImportedClip } from "./imported_clip";

// What the editor assumes of a clip it knows nothing about.
const UNKNOWN_DURATION = 60;
const ASSUMED_FRAME = { width: 1920, height: 1080, fps: 30 };
// A clip whose in point is not before its out point starts this long before the exit.
const LEAD_BEFORE_EXIT = 8;

/** A time stamp of the form the core gives files: UTC, no zone. */
export const nowStamp = (now: Date = new Date()) => now.toISOString().slice(0, 19);

const positive = (value: number | undefined) => (value !== undefined && value > 0 ? value : undefined);

/** The clip as far as its own record knows it, for a file whose metadata cannot be read. */
export function substituteVideoInfo(path: string, record: ImportedClip | undefined, now: Date = new Date()): VideoInfo {
  return {
    id: path,
    path,
    filename: record?.filename || baseName(path) || "Unknown",
    duration: positive(record?.duration) ?? UNKNOWN_DURATION,
    ...ASSUMED_FRAME,
    created_at: record?.created_at || nowStamp(now),
    qr_code: null,
    customer_id: null,
    customer_name: null,
  };
}

/** The markers a clip opens with: its own where set, else the defaults of its role. */
export function markersForLoadedClip(record: ImportedClip | undefined, duration: number, type: string): Markers {
  const defaults = defaultMarkersForType(duration, type);
  const markers: Markers = {
    trim_in: record?.trim_in ?? defaults.trim_in,
    trim_out: record?.trim_out ?? defaults.trim_out,
  };
  const exit = record?.exit_time ?? defaults.exit_time;
  const deploy = record?.deploy_time ?? defaults.deploy_time;
  if (exit !== undefined) markers.exit_time = exit;
  if (deploy !== undefined) markers.deploy_time = deploy;
  if (markers.trim_in >= markers.trim_out) {
    const candidate = exit !== undefined ? Math.max(0, exit - LEAD_BEFORE_EXIT) : 0;
    markers.trim_in = candidate < markers.trim_out ? candidate : 0;
  }
  return markers;
}

/**
 * The list with the editor's markers written into the record at `path`. A
 * marker the editor does not hold leaves the record's value alone, so a
 * moment found while the clip was open is not erased.
 */
export function writeBackMarkers(clips: readonly ImportedClip[], path: string, markers: Markers): ImportedClip[] {
  return clips.map((clip) => {
    if (clip.path !== path) return clip;
    if (clip.trim_in !== markers.trim_in || clip.trim_out !== markers.trim_out) {
      fpLog(`loadVideo write-back ${clipName(clip)}: trims ` +
        `${formatFpValue(clip.trim_in)}-${formatFpValue(clip.trim_out)} → ` +
        `${formatFpValue(markers.trim_in)}-${formatFpValue(markers.trim_out)}`, "warn");
    }
    const written: ImportedClip = { ...clip, trim_in: markers.trim_in, trim_out: markers.trim_out };
    if (markers.exit_time !== undefined) written.exit_time = markers.exit_time;
    if (markers.deploy_time !== undefined) written.deploy_time = markers.deploy_time;
    return written;
  });
}
