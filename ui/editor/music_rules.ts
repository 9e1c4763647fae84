// The music picker's pure rules: where a preview starts, the drop's rounding,
// the bar's look, the preview address and the new local track.
import type { MusicTrack } from "../core/backend_records";

export const previewStart = (track: Pick<MusicTrack, "drop_time">): number => Math.max(0, track.drop_time - 5);
export const toTenth = (seconds: number): number => Math.round(seconds * 10) / 10;

/**
 * The address a preview plays: a service track's https address as it is, a
 * local file through the asset address; anything else cannot play here.
 */
export function previewUrl(fileUrl: string, assetUrl: (path: string) => string): string {
  if (/^https:\/\//i.test(fileUrl)) return fileUrl;
  if (fileUrl.startsWith("/")) return assetUrl(fileUrl);
  return "";
}

/** What the picker says when a track's preview cannot play, and why. */
export function unplayableText(name: string, hasAddress: boolean): string {
  return hasAddress
    ? `Cannot play "${name}": its audio file could not be loaded.`
    : `Cannot play "${name}": its audio file is neither on this computer nor at an https address.`;
}

export type BarKind = "drop" | "played" | "plain";

/** The 60 bars of a track: the drop bar, the played part and the rest, with their fixed heights. */
export function trackBars(drop: number, duration: number, playback: number, base: 25 | 30): { kind: BarKind; height: number }[] {
  return Array.from({ length: 60 }, (_, i) => {
    const p = i / 60;
    const kind: BarKind = drop > 0 && duration > 0 && Math.abs(p - drop / duration) < 0.03 ? "drop"
      : playback > 0 && duration > 0 && p <= playback / duration ? "played" : "plain";
    return { kind, height: base + ((17 * i + 11) % 55) };
  });
}

/** The file's name without its last extension. */
export const trackNameFromFile = (filename: string): string =>
  filename.includes(".") ? filename.slice(0, filename.lastIndexOf(".")) : filename;

export function newLocalTrack(
  form: { name: string; path: string; duration: number; drop: number },
  nowMs: number,
): MusicTrack {
  return {
    id: `local_${nowMs}`,
    name: form.name,
    file_url: form.path,
    duration: form.duration,
    intro_end: 0,
    buildup_start: Math.max(0, form.drop - 15),
    drop_time: form.drop,
    outro_start: Math.max(form.drop + 30, form.duration - 20),
  };
}

/** The fraction of an element's width under the mouse, limited to [0, 1]. */
export function fractionAt(clientX: number, rect: { left: number; width: number }): number {
  if (!(rect.width > 0)) return 0;
  return Math.min(1, Math.max(0, (clientX - rect.left) / rect.width));
}
