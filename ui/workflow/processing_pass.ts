// The processing pass: freshly imported clips become an edit. Each clip is
// read and scanned for the customer's QR code, the evidence decides whose
// footage it is (or splits a day card into customers), the clips get roles
// by position, the telemetry finds the jump, the quiet clips are searched
// for the customer's face, and the automatic edit runs at the end.
import { faceAnalyzer } from "../autoedit/clip_face";
import type { AppState } from "../core/app_store";
import type { Customer } from "../core/backend_records";
import { decodeQrFromFrame } from "../core/commands";
import { defaultFilmingMode, filmingModeFor } from "../core/dropzone_settings";
import { errorText } from "../core/error_text";
import { redactQr } from "../core/qr_redaction";
import type { StoreApi } from "../core/store_kit";
import type { ImportedClip } from "./imported_clip";
import { mapWithConcurrency } from "./map_with_concurrency";
import { runDayMode } from "./pass_day_mode";
import { runDetection } from "./pass_detection";
import { runFacePass } from "./pass_faces";
import { runCanopySpeechPass, runPassEndAutoEdit } from "./pass_finish";
import { assignPositionalRoles, withoutQrIdShots } from "./pass_roles";
import { PassScope, type ProcessOptions } from "./pass_scope";
import { processVideo } from "./process_video";
import {
  customerIdsOf, normalizeQr, qrCoverage, resolveQrEvidence, videoQrEvidence, type QrEvidence,
} from "./qr_evidence";
import { lookupCustomerByQr } from "./qr_lookup";

export const QR_CLIPS_AT_ONCE = 2;
export const PASS_TOAST_MS = 12000;

export const UNDER_RESOLVED_ERROR = "QR codes read but customers could not be matched — check connection and assign manually";
export const AMBIGUOUS_ERROR = "Multiple customer QR codes found in this import batch";
export const OTHER_CUSTOMER_ERROR = "Combine card QR belongs to a different customer";

type Set = StoreApi<AppState>["setState"];
type Get = () => AppState;

const plural = (count: number) => (count === 1 ? "" : "s");
const isQrClip = (clip: ImportedClip) => clip.qr_result?.found === true;

function withoutCustomer(clip: ImportedClip, error: string): ImportedClip {
  const next = { ...clip, customer_error: error };
  delete next.customer;
  return next;
}

async function scanPhotos(scope: PassScope, photos: readonly string[]): Promise<QrEvidence[] | null> {
  const evidence: QrEvidence[] = [];
  for (const [index, photo] of photos.entries()) {
    scope.status(`Scanning photo QR ${index + 1}/${photos.length}...`);
    try {
      const result = await decodeQrFromFrame(photo);
      if (scope.isStale()) return null;
      const code = normalizeQr(result.qr_code);
      if (!result.found || code === "") continue;
      console.log(`[Photo QR] Found QR in photo ${index + 1}: "${redactQr(code)}"`);
      const lookup = await lookupCustomerByQr(code, "Photo QR");
      if (scope.isStale()) return null;
      evidence.push({
        source: "photo", path: photo, filename: photo.slice(photo.lastIndexOf("/") + 1), index, qrCode: code,
        ...("customer" in lookup ? { customer: lookup.customer } : { error: lookup.error }),
      });
    } catch (error) {
      console.warn(`[Photo QR] Scan failed for photo ${index + 1}, continuing:`, error);
    }
  }
  return evidence;
}

function orderBase(scope: PassScope, state: AppState): number {
  const options = scope.options;
  const orders = (clips: ImportedClip[]) => clips.map((clip) => clip.order).filter((o): o is number => typeof o === "number");
  if (options?.batchId !== undefined) {
    const others = orders(state.importedVideos.filter((clip) => clip.import_batch !== options.batchId));
    return others.length > 0 ? Math.max(...others) + 1 : 0;
  }
  if (options?.clipPaths !== undefined) {
    const own = orders(state.importedVideos.filter((clip) => options.clipPaths!.includes(clip.path)));
    return own.length > 0 ? Math.min(...own) : 0;
  }
  return 0;
}

export function processingPassAction(set: Set, get: Get) {
  return async function processAllVideos(options?: ProcessOptions): Promise<void> {
    const scope = new PassScope(set, get, options);
    try {
      await runPass(scope, options);
    } catch (error) {
      // A pass that breaks must not leave the import busy for good: every
      // import, queueing and batch action waits for it to end.
      console.error("[processAllVideos] Processing pass failed:", error);
      if (scope.isStale()) return;
      scope.finish();
      get().addNotification({ type: "error", message: `Processing failed: ${errorText(error)}`, duration: PASS_TOAST_MS });
    }
  };

  async function runPass(scope: PassScope, options?: ProcessOptions): Promise<void> {
    const start = get();
    const clips = start.importedVideos.filter((clip) => scope.isPassClip(clip));
    const photos = options ? options.photoPaths ?? [] : start.importedPhotos;
    if (clips.length === 0 && photos.length === 0) return;
    // The face step comes after QR and detection; its detector loads meanwhile.
    if (clips.length > 0) faceAnalyzer().prepare?.();

    set({ isProcessing: true });
    scope.status("Starting...");

    // Video QR
    let processed: ImportedClip[] = [];
    if (clips.length > 0) {
      scope.status(`Scanning QR in ${clips.length} video${plural(clips.length)}...`);
      processed = await mapWithConcurrency(clips, QR_CLIPS_AT_ONCE, processVideo);
      if (scope.isStale()) return;
    }
    const evidence = processed.map(videoQrEvidence).filter((item): item is QrEvidence => item !== null);

    // Photo QR
    const photoEvidence = photos.length > 0 ? await scanPhotos(scope, photos) : [];
    if (photoEvidence === null) return;
    evidence.push(...photoEvidence);

    // Evidence verdicts
    const resolution = resolveQrEvidence(evidence);
    const videoCustomers = new Set(evidence.filter((e) => e.source === "video" && e.customer?.id).map((e) => e.customer!.id));
    const coverage = qrCoverage(evidence);
    const splitting = !options || options.allowDaySegmentation === true;
    const underResolved = splitting && coverage.underResolved && videoCustomers.size < 2;
    const dayMode = splitting && videoCustomers.size >= 2;
    const toast = (message: string) => get().addNotification({ type: "error", message, duration: PASS_TOAST_MS });

    if (underResolved) {
      toast(`${coverage.decodedQrCodeCount} customer QR codes read but only ${coverage.resolvedCustomerCount} matched — ` +
        "check you're online and the customers exist for today; use Move to… to assign manually.");
      const cleared = processed.map((clip) => (isQrClip(clip) ? withoutCustomer(clip, UNDER_RESOLVED_ERROR) : clip));
      if (scope.isStale()) return;
      scope.writeBack(cleared);
      scope.finish();
      return;
    }

    let qrCustomer: Customer | null = null;
    if (resolution.ambiguous && !dayMode) {
      const names = [...new Set(resolution.conflictingEvidence.map((e) => e.customer?.name).filter((name) => !!name))];
      toast(`Multiple customer QR codes found (${names.length > 0 ? names.join(", ") : "unknown customers"}). Pick the customer manually.`);
      processed = processed.map((clip) => (isQrClip(clip) ? withoutCustomer(clip, AMBIGUOUS_ERROR) : clip));
    } else if (resolution.customer) {
      const current = get().customer;
      if (options && !options.dayAppend && current && current.id !== resolution.customer.id) {
        toast(`This card's QR is for a different customer (${resolution.customer.name || "unknown"}), not ${current.name}. ` +
          "Import it as its own card, not a combine.");
        processed = processed.map((clip) => (isQrClip(clip) ? withoutCustomer(clip, OTHER_CUSTOMER_ERROR) : clip));
      } else {
        qrCustomer = resolution.customer;
      }
    } else if (resolution.failedEvidence.length > 0) {
      console.info("[QR] QR found, but no matching customer could be loaded");
    }

    // Photos with a code are ID shots, not pictures for the customer.
    if (photoEvidence.length > 0) {
      const leaving = new Set(photoEvidence.map((item) => item.path));
      set((state) => ({
        importedPhotos: state.importedPhotos.filter((path) => !leaving.has(path)),
        importedPhotoSelection: state.importedPhotoSelection?.filter((path) => !leaving.has(path)) ?? null,
      }));
      console.log(`[Photo QR] Excluded ${leaving.size} QR photo${plural(leaving.size)} from delivery`);
    } else if (photos.length > 0) {
      console.log("[Photo QR] No QR found in photos — leaving photos as-is");
    }

    if (clips.length === 0) {
      if (scope.isStale()) return;
      if (!options && qrCustomer) set({ customer: qrCustomer });
      if (!qrCustomer && !resolution.ambiguous && resolution.failedEvidence.length === 0) {
        console.info("[Photo QR] Photos imported with no QR match");
      }
      scope.finish();
      return;
    }

    if (dayMode) {
      await runDayMode(scope, set, get, processed);
      return;
    }

    // Roles by position
    const state = get();
    const clipCustomer = qrCustomer ?? (options && !options.dayAppend ? state.customer : null);
    const mode = clipCustomer?.id ? filmingModeFor(clipCustomer.id, state.filmingModeByCustomer) : defaultFilmingMode();
    const kept = withoutQrIdShots(processed, qrCustomer !== null);
    const dropped = new Set(processed.filter((clip) => !kept.includes(clip)).map((clip) => clip.path));
    if (dropped.size > 0) console.log(`[Import] Dropped ${dropped.size} short QR ID shot${plural(dropped.size)} from clip list`);
    const roleClips = assignPositionalRoles(kept, {
      customer: clipCustomer, qrCustomerFound: qrCustomer !== null, mode, orderBase: orderBase(scope, state),
    });
    if (scope.isStale()) return;
    scope.writeBack(roleClips, dropped);
    set((now) => ({
      importHadMultiCustomers: now.importHadMultiCustomers || customerIdsOf(now.importedVideos).size > 1,
      ...(!options && qrCustomer ? { customer: qrCustomer } : {}),
    }));

    try {
      if (!(await runDetection({ scope, get, roleClips, qrCustomerFound: qrCustomer !== null, mode }))) return;
    } catch (error) {
      console.error("Detection analysis failed:", error);
    }
    if (scope.isStale()) return;

    try {
      if (!(await runFacePass(scope))) return;
    } catch (error) {
      console.warn("[FaceAnalysis] Face pass failed — background clips keep middle-portion trims:", error);
    }
    if (scope.isStale()) return;

    if (!(await runPassEndAutoEdit(scope, set, get))) return;
    if (!scope.isStale()) void runCanopySpeechPass(scope, get);
    scope.finish();
  }
}
