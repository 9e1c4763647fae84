// A day card holds several customers' jumps: the pass cuts it into one
// segment per customer, orders the clips, and runs a pass of its own over
// each segment; footage before the first readable QR stays unassigned.
import type { AppState } from "../core/app_store";
import type { StoreApi } from "../core/store_kit";
import { segmentDayImport } from "./day_segmentation";
import type { ImportedClip } from "./imported_clip";
import { writeBackAtEnd, type PassScope } from "./pass_scope";
import { isUnmatchedQrClip } from "./qr_evidence";

const plural = (count: number) => (count === 1 ? "" : "s");
const TOAST_MS = 12000;

export async function runDayMode(
  scope: PassScope,
  set: StoreApi<AppState>["setState"],
  get: () => AppState,
  processed: readonly ImportedClip[],
): Promise<void> {
  set({ wasDayImport: true, importHadMultiCustomers: true });
  const toast = (message: string) => get().addNotification({ type: "error", message, duration: TOAST_MS });

  const day = segmentDayImport(processed);
  if (day.usedScanOrderFallback) {
    console.warn("[DayMode] created_at missing/unparseable or inconsistent on imported clips — segments follow recording/scan order, not shooting time");
  }
  if (day.usedScanOrderDespiteParseableStamps) {
    toast("Camera clock looks inconsistent (mixed dates on one card) — customer segments were ordered by recording sequence, " +
      "not timestamp. Check the By Customer grouping before sending.");
  }
  if (day.unresolvedQrClipCount > 0) {
    toast(`${day.unresolvedQrClipCount} QR clip${plural(day.unresolvedQrClipCount)} could not be matched to a customer — ` +
      "those clips and the footage after them are left Unassigned. Check you're online and use Move to… to assign.");
  }
  console.log(`[DayMode] Segmented import into ${day.segments.length} customer segment${plural(day.segments.length)} ` +
    `(${day.unassigned.length} pre-QR clip${plural(day.unassigned.length)} left unassigned)`);

  let base = 0;
  if (scope.hasOptions) {
    const outside = get().importedVideos.filter((clip) => !scope.inScope(clip))
      .map((clip) => clip.order).filter((order): order is number => typeof order === "number");
    base = outside.length > 0 ? Math.max(...outside) + 1 : 0;
  }
  const sequence: ImportedClip[] = [
    ...day.unassigned,
    ...day.segments.flatMap((segment) => segment.clips.map((clip) => {
      if (isUnmatchedQrClip(clip)) return clip;
      const next = { ...clip, customer: segment.customer };
      delete next.customer_error;
      return next;
    })),
  ].map((clip, i) => ({ ...clip, order: base + i }));

  if (scope.isStale()) return;
  writeBackAtEnd(scope, set, sequence);

  for (const [index, segment] of day.segments.entries()) {
    if (scope.isStale()) return;
    const label = `Processing customer ${index + 1} of ${day.segments.length} — ${segment.customer.name}`;
    set({ isProcessing: true, processingStatus: `${label}…` });
    await get().processAllVideos({
      clipPaths: segment.clips.map((clip) => clip.path),
      suppressAutoEdit: true,
      suppressReason: "day-walk-segment",
      dayAppend: true,
      statusLabel: label,
    });
    if (!scope.isStale() && segment.customer.id) void get().saveAppendedCustomerSession(segment.customer.id);
  }
  scope.finish();
}
