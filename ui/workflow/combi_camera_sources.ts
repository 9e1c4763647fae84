// A customer filmed by two cameras: which card is the handcam and which the
// outside camera, and, when only one camera's jump was detected, the other
// camera's jump derived from its freefall.
import { formatFpValue } from "../autoedit/clip_fingerprint";
import { fpLog } from "../autoedit/fp_log";
import { clipName, isBrandingClip } from "../core/clip_helpers";
import { logToBackend } from "../core/logging";
import { cameraFromTelemetry } from "./camera_evidence";
import { customerOpening, jumpTrimOut } from "./canopy_opening";
import type { CameraSource, ImportedClip } from "./imported_clip";

const RESCUE_CONFIDENCE = 0.4;
const SHORTEST_RESCUE_FREEFALL = 5;
const OPENING_SHARE_OF_FREEFALL = 0.4;
const EXIT_LEAD_IN = 8;

interface Card {
  key: string;
  paths: Set<string>;
  gyro: number | undefined;
  /** The camera its jump's telemetry names, when it names one. */
  evidence: CameraSource | null;
}

const cardKey = (clip: ImportedClip) => clip.safe_copy_dir || clip.import_batch || undefined;
const gyroText = (gyro: number | undefined) => (gyro === undefined ? "—" : gyro.toFixed(2));

function cardsOf(clips: readonly ImportedClip[]): Card[] {
  const cards = new Map<string, Card>();
  for (const clip of clips) {
    const key = cardKey(clip);
    if (!key) continue;
    const card = cards.get(key) ?? { key, paths: new Set<string>(), gyro: undefined, evidence: null };
    card.paths.add(clip.path);
    if (clip.freefall_gyro_avg !== undefined) card.gyro = Math.max(card.gyro ?? -Infinity, clip.freefall_gyro_avg);
    if (clip.video_type === "skydive" && card.evidence !== "handcam") card.evidence = cameraFromTelemetry(clip) ?? card.evidence;
    cards.set(key, card);
  }
  return [...cards.values()];
}

/**
 * The handcam card is the one whose freefall telemetry names a handcam, else
 * one it does not name an outside camera; among those, the one with the
 * fewest clips, and on a tie the one that spun more in freefall.
 */
function handcamCard(cards: Card[]): Card {
  const named = cards.filter((card) => card.evidence === "handcam");
  const notOutside = cards.filter((card) => card.evidence !== "outside");
  const candidates = named.length > 0 ? named : notOutside.length > 0 ? notOutside : cards;
  return candidates.reduce((best, card) => {
    if (card.paths.size !== best.paths.size) return card.paths.size < best.paths.size ? card : best;
    return (card.gyro ?? 0) > (best.gyro ?? 0) ? card : best;
  });
}

function withSource(clip: ImportedClip, source: CameraSource): ImportedClip {
  if (clip.camera_source === source) return clip;
  const next: ImportedClip = { ...clip, camera_source: source };
  if (clip.video_type !== "skydive" || clip.camera_opening_time === undefined) return next;
  const opening = customerOpening(source, clip.camera_opening_time, clip.exit_time);
  const end = jumpTrimOut(opening, source, clip.duration);
  next.deploy_time = opening;
  next.detected_deploy_time = opening;
  next.trim_out = end;
  if (end !== clip.trim_out) {
    fpLog(`assignCombiCameraSources ${clipName(clip)} (${source}): trim_out ${formatFpValue(clip.trim_out)}→${formatFpValue(end)}`, "warn");
  }
  return next;
}

const isDetectedJump = (clip: ImportedClip) =>
  clip.video_type === "skydive" && clip.exit_time !== undefined && clip.deploy_time !== undefined;

/** The other camera's jump from the partner camera's freefall, when only one camera's jump was found. */
function rescueOtherCamera(clips: ImportedClip[], customerPaths: Set<string>): ImportedClip[] {
  const own = clips.filter((clip) => customerPaths.has(clip.path));
  const partners = (["handcam", "outside"] as const)
    .map((source) => own.find((clip) => clip.camera_source === source && isDetectedJump(clip)))
    .filter((clip): clip is ImportedClip => clip !== undefined);
  if (partners.length !== 1) return clips;
  const partner = partners[0];
  const freefall = partner.deploy_time! - partner.exit_time!;
  if (!(freefall > SHORTEST_RESCUE_FREEFALL)) return clips;
  const otherSource: CameraSource = partner.camera_source === "handcam" ? "outside" : "handcam";
  const candidate = own
    .filter((clip) => clip.camera_source === otherSource && clip.video_type !== "skydive" && clip.camera_opening_time !== undefined)
    .reduce<ImportedClip | undefined>((longest, clip) => (!longest || (clip.duration ?? 0) > (longest.duration ?? 0) ? clip : longest), undefined);
  if (!candidate || candidate.duration === undefined || candidate.duration < freefall ||
      candidate.camera_opening_time! < OPENING_SHARE_OF_FREEFALL * freefall) {
    return clips;
  }
  const opening = customerOpening(otherSource, candidate.camera_opening_time!);
  const exit = Math.max(0, opening - freefall);
  const rescued: ImportedClip = {
    ...candidate,
    video_type: "skydive",
    exit_time: exit, detected_exit_time: exit,
    deploy_time: opening, detected_deploy_time: opening,
    exit_confidence: RESCUE_CONFIDENCE, deploy_confidence: RESCUE_CONFIDENCE,
    trim_in: Math.max(0, exit - EXIT_LEAD_IN),
    trim_out: jumpTrimOut(opening, otherSource, candidate.duration),
  };
  logToBackend(`combi cross-camera rescue: ${clipName(candidate)} (${otherSource}) → skydive, exit ${exit.toFixed(1)}s derived from partner freefall ${freefall.toFixed(1)}s (opening ${opening.toFixed(1)}s)`);
  return clips.map((clip) => (clip.path === candidate.path ? rescued : clip));
}

/**
 * The whole list with the customer's cards given their camera sources, or
 * null when the customer's clips do not come from two or more cards.
 */
export function combiCameraSources(clips: readonly ImportedClip[], customerId: string): ImportedClip[] | null {
  const own = clips.filter((clip) => clip.customer?.id === customerId && !isBrandingClip(clip));
  const cards = cardsOf(own);
  if (cards.length < 2) return null;
  const handcam = handcamCard(cards);
  const outside = cards.filter((card) => card !== handcam);
  logToBackend(`combi cameras (per-card, ${cards.length} cards): handcam=${handcam.paths.size}clips/gyro=${gyroText(handcam.gyro)}, outside=${outside.map((card) => `${card.paths.size}clips/${gyroText(card.gyro)}`).join(" ")}`);

  const sourceOf = new Map<string, CameraSource>();
  for (const card of cards) for (const path of card.paths) sourceOf.set(path, card === handcam ? "handcam" : "outside");
  const assigned = clips.map((clip) => (sourceOf.has(clip.path) ? withSource(clip, sourceOf.get(clip.path)!) : clip));
  return rescueOtherCamera(assigned, new Set(own.map((clip) => clip.path)));
}
