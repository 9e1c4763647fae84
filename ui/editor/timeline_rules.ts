// The trim timeline's pure rules: the markers of a clip type, the filmstrip's
// frame count and folder, the ruler, the placeholder bars and the time
// under the mouse.
import type { Markers } from "../core/clip_helpers";
import { pathHash } from "../workflow/thumbnail_path";

export type MarkerKey = "trim_in" | "exit_time" | "deploy_time" | "trim_out";

export interface MarkerSpec {
  key: MarkerKey;
  label: string;
  colour: "cyan" | "orange" | "purple";
  edge: boolean;
}

const IN: MarkerSpec = { key: "trim_in", label: "IN", colour: "cyan", edge: true };
const OUT: MarkerSpec = { key: "trim_out", label: "OUT", colour: "orange", edge: true };
const EXIT: MarkerSpec = { key: "exit_time", label: "EXIT", colour: "orange", edge: false };
const OPEN: MarkerSpec = { key: "deploy_time", label: "OPEN", colour: "purple", edge: false };

export const markersOfType = (videoType: string): MarkerSpec[] =>
  videoType === "skydive" ? [IN, EXIT, OPEN, OUT] : [IN, OUT];

export const markerTime = (markers: Markers, key: MarkerKey): number => markers[key] ?? 0;

export const filmstripFrameCount = (duration: number): number => Math.min(15, Math.max(8, Math.floor(duration)));

/**
 * The clip's own filmstrip folder name: its file name made safe, then a
 * short hash of the full path, since cameras repeat file names and the
 * core reuses whatever frames a folder already holds.
 */
export function filmstripFolderName(clipPath: string): string {
  const name = clipPath.slice(clipPath.lastIndexOf("/") + 1).replace(/[^A-Za-z0-9]/g, "_") || "video";
  return `${name}_${pathHash(clipPath)}`;
}

export interface RulerTick {
  time: number;
  major: boolean;
}

export function rulerStep(duration: number): { tick: number; label: number } {
  const tick = duration <= 30 ? 1 : duration <= 120 ? 5 : duration <= 600 ? 10 : 30;
  return { tick, label: tick === 1 ? 2 : tick };
}

export function rulerTicks(duration: number): RulerTick[] {
  if (!(duration > 0)) return [];
  const { tick, label } = rulerStep(duration);
  const ticks: RulerTick[] = [];
  for (let i = 0; i * tick <= duration + 1e-9; i += 1) {
    const time = i * tick;
    ticks.push({ time, major: time % label === 0 });
  }
  return ticks;
}

export interface PlaceholderBar {
  height: number;
  highlighted: boolean;
}

export function placeholderBars(trimIn: number, trimOut: number, duration: number): PlaceholderBar[] {
  const from = duration > 0 ? trimIn / duration : 0;
  const to = duration > 0 ? trimOut / duration : 0;
  return Array.from({ length: 60 }, (_, i) => {
    const p = i / 60;
    return { height: 30 + 20 * Math.sin(0.5 * i) + ((7 * i + 13) % 25), highlighted: p >= from && p <= to };
  });
}

/** A time's place on the strip in percent; not limited, so a marker past the end lies past the edge. */
export const stripPercent = (time: number, duration: number): number => (duration > 0 ? (time / duration) * 100 : 0);

/** The clip time under the mouse; 0 when the strip has no width. */
export function timeUnderMouse(clientX: number, strip: { left: number; width: number }, duration: number): number {
  if (!(strip.width > 0)) return 0;
  const t = ((clientX - strip.left) / strip.width) * duration;
  return Math.min(duration, Math.max(0, t));
}

/** The shortest clip IN and OUT may leave: shorter is a flash no jumper's video wants. */
export const MIN_CLIP_SECS = 1;

const seconds = (value: number) => `${Math.max(0, value).toFixed(1)} s`;

/**
 * Why moving IN or OUT to `partial` is refused, or null when it may move:
 * the clip may not get shorter than MIN_CLIP_SECS (a move that lengthens a
 * clip already that short is let through). Every way of setting IN and OUT
 * asks this before it takes effect.
 */
export function trimRefusal(current: Pick<Markers, "trim_in" | "trim_out">, partial: Partial<Markers>): string | null {
  const movesIn = partial.trim_in !== undefined;
  const movesOut = partial.trim_out !== undefined;
  if (!movesIn && !movesOut) return null;
  const length = (partial.trim_out ?? current.trim_out) - (partial.trim_in ?? current.trim_in);
  if (length >= MIN_CLIP_SECS - 1e-9 || length >= current.trim_out - current.trim_in) return null;
  const which = movesOut && !movesIn ? "OUT" : movesIn && !movesOut ? "IN" : "IN and OUT";
  const left = length <= 0 ? `${which === "IN" ? "IN would come after OUT" : "OUT would come before IN"}` : `the clip would be ${seconds(length)} long`;
  return `${which} not moved: ${left}. A clip keeps at least ${MIN_CLIP_SECS} s between IN and OUT.`;
}
