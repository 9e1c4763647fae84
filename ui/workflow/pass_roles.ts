// Roles by position, before the telemetry has spoken: the customer talks to
// the camera first and last, the clip before the closing words is the
// landing (or, with a handcam, a background shot), and the rest is the jump.
import type { Customer } from "../core/backend_records";
import type { ClipRole, FilmingMode, ImportedClip } from "./imported_clip";
import { isQrIdShot } from "./qr_evidence";

export const LANDING_TAIL_SECONDS = 10;

/** A clip whose length could not be read stays out of the edit and waits for the operator. */
export const isQuarantined = (clip: ImportedClip): boolean => !((clip.duration ?? 0) > 0);

/** The clips with every unreadable one kept excluded and marked for review. */
export function keepQuarantine(clips: readonly ImportedClip[]): ImportedClip[] {
  return clips.map((clip) => (isQuarantined(clip) ? { ...clip, included: false, needs_review: true } : clip));
}
const UNKNOWN_LENGTH = 60;

export function positionalRole(i: number, n: number, qrCustomerFound: boolean, mode: FilmingMode): ClipRole {
  if ((qrCustomerFound && i === 0) || (n >= 3 && i === n - 1)) return "interview";
  if ((n >= 3 && i === n - 2) || (n === 2 && i === 1)) return mode === "handcam" ? "background" : "landing";
  return "skydive";
}

/** The clips that stay once a matched customer's QR ID shots leave the import. */
export function withoutQrIdShots(clips: readonly ImportedClip[], qrCustomerFound: boolean): ImportedClip[] {
  return qrCustomerFound ? clips.filter((clip) => !isQrIdShot(clip)) : [...clips];
}

/** The clips with their positional roles, orders and first trims. */
export function assignPositionalRoles(
  clips: readonly ImportedClip[],
  { customer, qrCustomerFound, mode, orderBase }:
    { customer: Customer | null; qrCustomerFound: boolean; mode: FilmingMode; orderBase: number },
): ImportedClip[] {
  const n = clips.length;
  return keepQuarantine(clips.map((clip, i) => {
    const role = positionalRole(i, n, qrCustomerFound, mode);
    const length = isQuarantined(clip) ? UNKNOWN_LENGTH : clip.duration!;
    const next: ImportedClip = {
      ...clip,
      video_type: role,
      included: true,
      order: orderBase + i,
      trim_in: clip.trim_in ?? 0,
      trim_out: clip.trim_out ?? length,
    };
    if (customer && !clip.customer_error) next.customer = customer;
    if (role === "landing" && length > LANDING_TAIL_SECONDS && clip.trim_in === undefined) {
      next.trim_in = length - LANDING_TAIL_SECONDS;
      next.trim_out = length;
    }
    return next;
  }));
}
