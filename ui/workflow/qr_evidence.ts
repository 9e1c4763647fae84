// Turning decoded QR texts into customers: how codes compare, how the day's
// booking list answers for a code, and how one import's evidence is judged.
import type { Customer } from "../core/backend_records";
import type { ImportedClip } from "./imported_clip";

/** Codes compare with white space trimmed at both ends and nothing else changed. */
export const normalizeQr = (code: string | null | undefined): string => (code ?? "").trim();

export interface QrEvidence {
  source: "video" | "photo";
  path: string;
  filename: string;
  index: number;
  qrCode: string;
  customer?: Customer;
  error?: string;
}

export interface QrResolution {
  customer: Customer | null;
  ambiguous: boolean;
  matchedEvidence: QrEvidence[];
  failedEvidence: QrEvidence[];
  conflictingEvidence: QrEvidence[];
}

export interface QrCoverage {
  decodedQrCodeCount: number;
  resolvedCustomerCount: number;
  underResolved: boolean;
}

/** The one booking with this code; two or more is an error the caller must see. */
export function matchManifestByQr(manifest: readonly Customer[], code: string): Customer | null {
  const wanted = normalizeQr(code);
  const matches = manifest.filter((customer) => normalizeQr(customer.qr_code) === wanted);
  if (matches.length > 1) throw new Error(`Ambiguous QR in today's customer manifest: ${matches.length} customers match`);
  return matches[0] ?? null;
}

/** The looked-up customer completed from its booking (same id, else same code). */
export function hydrateFromManifest(customer: Customer, manifest: readonly Customer[], code: string): Customer {
  const byId = manifest.find((entry) => entry.id === customer.id);
  const byCode = matchManifestByQr(manifest, code);
  const entry = byId ?? byCode;
  if (!entry) return customer;
  return { ...customer, ...entry, qr_code: entry.qr_code ? entry.qr_code : customer.qr_code };
}

/** Evidence from one scanned clip: only a found, non-empty code counts. */
export function videoQrEvidence(clip: ImportedClip, index: number): QrEvidence | null {
  const code = normalizeQr(clip.qr_result?.qr_code);
  if (clip.qr_result?.found !== true || code === "") return null;
  return {
    source: "video", path: clip.path, filename: clip.filename ?? "", index, qrCode: code,
    customer: clip.customer, error: clip.customer_error,
  };
}

export function resolveQrEvidence(evidence: readonly QrEvidence[]): QrResolution {
  const matchedEvidence = evidence.filter((item) => item.customer);
  const failedEvidence = evidence.filter((item) => !item.customer && item.error);
  const groups = new Map<string, QrEvidence[]>();
  for (const item of matchedEvidence) {
    const id = item.customer!.id;
    if (!id) continue;
    groups.set(id, [...(groups.get(id) ?? []), item]);
  }
  const ambiguous = groups.size > 1;
  const customer = groups.size === 1 ? [...groups.values()][0][0].customer! : null;
  return { customer, ambiguous, matchedEvidence, failedEvidence, conflictingEvidence: ambiguous ? matchedEvidence : [] };
}

/** Fewer customers than codes read means some lookups failed: the import cannot be trusted to split. */
export function qrCoverage(evidence: readonly QrEvidence[]): QrCoverage {
  const videos = evidence.filter((item) => item.source === "video");
  const codes = new Set(videos.map((item) => normalizeQr(item.qrCode)).filter((code) => code !== ""));
  const customers = new Set(videos.map((item) => item.customer?.id).filter((id): id is string => !!id));
  return {
    decodedQrCodeCount: codes.size,
    resolvedCustomerCount: customers.size,
    underResolved: codes.size >= 2 && customers.size < codes.size,
  };
}

/** A short clip filmed only to show the booking code. */
export function isQrIdShot(clip: ImportedClip): boolean {
  return clip.qr_result?.found === true && (clip.duration ?? 0) > 0 && (clip.duration ?? 0) < 15;
}

export const isMatchedQrClip = (clip: ImportedClip): boolean => clip.qr_result?.found === true && !!clip.customer?.id;
export const isUnmatchedQrClip = (clip: ImportedClip): boolean => clip.qr_result?.found === true && !clip.customer?.id;

export function customerIdsOf(clips: readonly ImportedClip[]): Set<string> {
  return new Set(clips.map((clip) => clip.customer?.id).filter((id): id is string => !!id));
}

/** A customer's clips when the import holds several customers; else the whole import. */
export function clipsOfCustomer(clips: readonly ImportedClip[], customerId: string): ImportedClip[] {
  if (customerIdsOf(clips).size > 1) return clips.filter((clip) => clip.customer?.id === customerId);
  return [...clips];
}
