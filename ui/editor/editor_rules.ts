// The editor's pure rules: time formats, labels, the clips in scope, what
// may be rendered, the card headers and badges, the jump suggestion and the
// camera swap. No store access, so each is tested from plain clips.
import { cameraSourceLabels, cardsFromBatches, type ImportCard } from "../cards/import_grouping";
import { isIncluded } from "../core/clip_helpers";
import { suggestJumpClip } from "../workflow/detection_results";
import type { CameraSource, ClipRole, FilmingMode, ImportedClip } from "../workflow/imported_clip";

export interface RenderExtrasView {
  vertical: boolean;
  stills: boolean;
}

// Float fractions such as 0.57 × 100 = 56.999… must still read as 57.
const EPSILON = 1e-6;
const parts = (seconds: number) => {
  const t = Number.isFinite(seconds) && seconds > 0 ? seconds : 0;
  const whole = Math.floor(t + EPSILON);
  const fraction = Math.max(0, t - whole);
  return { minutes: Math.floor(whole / 60), secs: whole % 60, fraction };
};
const two = (n: number) => String(n).padStart(2, "0");

/** m:ss.cc, cc in hundredths: the editor's one clock form, which cannot be read as h:mm:ss. */
export function hundredthsTime(seconds: number): string {
  const { minutes, secs, fraction } = parts(seconds);
  return `${minutes}:${two(secs)}.${two(Math.min(99, Math.floor(fraction * 100 + EPSILON)))}`;
}

/** m:ss. */
export function plainTime(seconds: number): string {
  const { minutes, secs } = parts(seconds);
  return `${minutes}:${two(secs)}`;
}

export const CLIP_TYPES: Record<ClipRole, { label: string; colour: string }> = {
  interview: { label: "Interview", colour: "purple" },
  skydive: { label: "Skydive", colour: "orange" },
  landing: { label: "Landing", colour: "cyan" },
  landing_interview: { label: "Landing + Interview", colour: "cyan" },
  background: { label: "Background", colour: "grey" },
  canopy: { label: "Canopy", colour: "teal" },
  intro: { label: "Intro", colour: "blue" },
  outro: { label: "Outro", colour: "blue" },
};
export const TYPE_BUTTONS: ClipRole[] = ["interview", "skydive", "landing", "background"];
export const clipTypeOf = (clip: ImportedClip): ClipRole => clip.video_type ?? "background";

export const FILMING_MODES: { mode: FilmingMode; label: string; description: string }[] = [
  { mode: "handcam", label: "Handicam", description: "Handicam only — single camera" },
  { mode: "outside", label: "Outside", description: "Outside camera only" },
  { mode: "combi", label: "Both", description: "Both cameras — handicam + outside" },
];
export const modeLabel = (mode: FilmingMode) => FILMING_MODES.find((m) => m.mode === mode)?.label ?? mode;
export const modeDescription = (mode: FilmingMode) => FILMING_MODES.find((m) => m.mode === mode)?.description ?? "";

export function scopeClips(clips: readonly ImportedClip[], selectedCustomerId: string | null): ImportedClip[] {
  return selectedCustomerId === null ? [...clips] : clips.filter((clip) => clip.customer?.id === selectedCustomerId);
}

/** At least one included clip, and none of them copied from a card without a verified copy. */
export function renderAllowed(included: readonly ImportedClip[]): boolean {
  return included.length > 0 && included.every((clip) => !!clip.safe_copy_verified || !clip.original_path);
}

export function renderExtrasFor(
  byCustomer: Record<string, RenderExtrasView>,
  customerId: string | null | undefined,
): RenderExtrasView {
  return (customerId ? byCustomer[customerId] : undefined) ?? { vertical: true, stills: true };
}

export function editorCards(scope: readonly ImportedClip[]): ImportCard[] {
  return cardsFromBatches([...scope].sort((a, b) => (a.order ?? 0) - (b.order ?? 0)));
}

export function cardHeader(card: ImportCard, cardCount: number, filmingMode: FilmingMode): string {
  const label = card.cameraSource ? cameraSourceLabels[card.cameraSource]
    : cardCount >= 2 ? `Card ${card.cardNumber}` : modeLabel(filmingMode);
  return `${label} · ${card.clips.length}`;
}

export function cameraBadge(clip: ImportedClip, filmingMode: FilmingMode): "HC" | "OUT" | null {
  if (clip.camera_source) return clip.camera_source === "handcam" ? "HC" : "OUT";
  if (filmingMode === "handcam") return "HC";
  if (filmingMode === "outside") return "OUT";
  return null;
}

const LONG_CLIP_SECS = 90;
const LONG_CLIP_RATIO = 1.4;

/** The included clip of 90 s or more that stands out as the jump by its length, if any. */
export function longClipCandidate(scope: readonly ImportedClip[]): ImportedClip | undefined {
  let longest: ImportedClip | undefined;
  for (const clip of scope) {
    if (!isIncluded(clip) || (clip.duration ?? 0) < LONG_CLIP_SECS) continue;
    if (!longest || (clip.duration ?? 0) > (longest.duration ?? 0)) longest = clip;
  }
  if (!longest) return undefined;
  const others = scope.filter((clip) => clip !== longest).map((clip) => clip.duration ?? 0);
  const rival = others.length > 0 ? Math.max(...others) : 0;
  return (longest.duration ?? 0) >= LONG_CLIP_RATIO * rival ? longest : undefined;
}

/** The clip offered as the jump while no included clip is tagged skydive. */
export function jumpSuggestion(scope: readonly ImportedClip[]): ImportedClip | undefined {
  if (scope.some((clip) => isIncluded(clip) && clip.video_type === "skydive")) return undefined;
  return suggestJumpClip(scope) ?? longClipCandidate(scope);
}

export function jumpSuggestionText(clip: ImportedClip): string {
  const name = clip.filename ?? clip.path.slice(clip.path.lastIndexOf("/") + 1);
  const length = clip.duration !== undefined ? ` (${hundredthsTime(clip.duration)})` : "";
  return `No jump tagged — ${name}${length} looks like the skydive.`;
}

/**
 * The import with the two cards' camera sources exchanged, for the scope
 * customer's clips (every clip without one); null unless there are two cards.
 */
export function swapCameraSources(
  importedVideos: readonly ImportedClip[],
  cards: readonly ImportCard[],
  scopeCustomerId: string | null | undefined,
): ImportedClip[] | null {
  if (cards.length !== 2) return null;
  const [first, second] = cards;
  const a: CameraSource = first.cameraSource ?? "handcam";
  const b: CameraSource = second.cameraSource ?? (a === "handcam" ? "outside" : "handcam");
  return importedVideos.map((clip) => {
    if (scopeCustomerId && clip.customer?.id !== scopeCustomerId) return clip;
    if (clip.import_batch === first.batchId) return { ...clip, camera_source: b };
    if (clip.import_batch === second.batchId) return { ...clip, camera_source: a };
    return clip;
  });
}

/** The progress bar's fill in percent of the trim. */
export function trimProgress(current: number, trimIn: number, trimOut: number): number {
  if (!(trimOut > trimIn)) return 0;
  return Math.min(100, Math.max(0, ((current - trimIn) / (trimOut - trimIn)) * 100));
}

export interface TrimWindow {
  trimIn: number;
  trimOut: number;
  duration: number;
}

/** Where `seekTo` puts the player, or null when the time is not a number. */
export function seekTarget(t: number, trim: TrimWindow, clampToTrim: boolean): number | null {
  if (!Number.isFinite(t)) return null;
  const upper = trim.duration > 0 ? trim.duration : Infinity;
  const limit = (value: number, lo: number, hi: number) => Math.min(hi, Math.max(lo, value));
  const r = limit(t, 0, upper);
  const lo = limit(trim.trimIn, 0, upper);
  const hi = limit(trim.trimOut, lo, upper);
  const target = clampToTrim ? limit(r, lo, hi) : r;
  return Number.isFinite(target) ? target : null;
}

export function hintEntries(videoType: ClipRole): { keys: string[]; labels: string[] }[] {
  return [
    { keys: ["Space"], labels: ["Play"] },
    { keys: ["I", "O"], labels: ["In", "Out"] },
    { keys: ["←→", "Shift"], labels: ["Frame", "5s"] },
    ...(videoType === "skydive" ? [{ keys: ["E", "D"], labels: ["Exit", "Deploy"] }] : []),
    { keys: ["Ctrl+Enter"], labels: ["Queue"] },
  ];
}

/**
 * What identifies one automatic run: the customer, the clip set and the
 * track. A run that leaves no summary is not repeated for the same key.
 */
export function autoRunKey(customerId: string | null, scope: readonly ImportedClip[], trackId: string | undefined): string {
  return JSON.stringify([customerId, scope.map((clip) => clip.path).sort(), trackId ?? null]);
}
