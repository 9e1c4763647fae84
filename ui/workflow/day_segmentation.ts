// A day card holds several customers' jumps in a row, each started by the
// customer's QR clip. The card is cut into one segment per customer in
// filming order; camera clocks are not always right, so the camera's own
// file numbering stands in when the time stamps cannot be trusted.
import type { Customer } from "../core/backend_records";
import type { ImportedClip } from "./imported_clip";
import { clipName } from "../core/clip_helpers";
import { isMatchedQrClip, isUnmatchedQrClip } from "./qr_evidence";

export interface CameraFileOrder {
  chapter: number;
  fileNumber: number;
}

export interface DaySegment {
  customer: Customer;
  clips: ImportedClip[];
}

export interface DaySegmentation {
  unassigned: ImportedClip[];
  segments: DaySegment[];
  usedScanOrderFallback: boolean;
  usedScanOrderDespiteParseableStamps: boolean;
  unresolvedQrClipCount: number;
}

const CAMERA_FILE = /^G[HX](\d{2})(\d{4})\./i;
const CLOCK_SPREAD_MS = 180 * 24 * 3600 * 1000;

/** "GX020045.MP4" is chapter 2 of file 45. */
export function parseGoProFileName(name: string): CameraFileOrder | null {
  const match = CAMERA_FILE.exec(name);
  return match ? { chapter: Number(match[1]), fileNumber: Number(match[2]) } : null;
}

const fileOrderOf = (clip: ImportedClip) => parseGoProFileName(clipName(clip));
const byFileOrder = (a: CameraFileOrder, b: CameraFileOrder) => a.fileNumber - b.fileNumber || a.chapter - b.chapter;

/** A stamp without a zone reads as local time; NaN when it does not parse. */
function stampOf(clip: ImportedClip): number {
  return clip.created_at ? Date.parse(clip.created_at) : NaN;
}

interface Scanned {
  clip: ImportedClip;
  position: number;
  stamp: number;
  fileOrder: CameraFileOrder | null;
}

function clockInconsistent(items: Scanned[]): boolean {
  if (items.length < 2) return false;
  if (items.every((item) => item.fileOrder)) {
    const inFileOrder = [...items].sort((a, b) => byFileOrder(a.fileOrder!, b.fileOrder!));
    return inFileOrder.some((item, i) => i > 0 && item.stamp < inFileOrder[i - 1].stamp);
  }
  const stamps = items.map((item) => item.stamp).sort((a, b) => a - b);
  const median = stamps[Math.floor(stamps.length / 2)];
  return stamps.some((stamp) => Math.abs(stamp - median) > CLOCK_SPREAD_MS);
}

export function segmentDayImport(clips: readonly ImportedClip[]): DaySegmentation {
  const items: Scanned[] = clips.map((clip, position) => ({
    clip, position, stamp: stampOf(clip), fileOrder: fileOrderOf(clip),
  }));
  const stampsParse = items.every((item) => !Number.isNaN(item.stamp));
  const inconsistent = stampsParse && clockInconsistent(items);
  const scanOrder = !stampsParse || inconsistent;

  const ordered = [...items].sort(scanOrder
    ? (a, b) => (a.fileOrder && b.fileOrder ? byFileOrder(a.fileOrder, b.fileOrder) : 0) || a.position - b.position
    : (a, b) => a.stamp - b.stamp || a.position - b.position);

  const unassigned: ImportedClip[] = [];
  const segments: DaySegment[] = [];
  const segmentOf = new Map<string, DaySegment>();
  let current: DaySegment | null = null;
  let unresolvedQrClipCount = 0;
  for (const { clip } of ordered) {
    if (isMatchedQrClip(clip)) {
      const id = clip.customer!.id;
      if (!segmentOf.has(id)) {
        const segment = { customer: clip.customer!, clips: [] };
        segmentOf.set(id, segment);
        segments.push(segment);
      }
      current = segmentOf.get(id)!;
      current.clips.push(clip);
    } else if (isUnmatchedQrClip(clip)) {
      unresolvedQrClipCount += 1;
      current = null;
      unassigned.push(clip);
    } else if (current) {
      current.clips.push(clip);
    } else {
      unassigned.push(clip);
    }
  }
  return {
    unassigned, segments, unresolvedQrClipCount,
    usedScanOrderFallback: scanOrder,
    usedScanOrderDespiteParseableStamps: inconsistent,
  };
}
