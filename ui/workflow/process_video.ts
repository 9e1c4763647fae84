// The per-clip work of the processing pass: metadata when the scan gave no
// length, a thumbnail, and the customer's QR code in the first 20 s.
import { clipName } from "../core/clip_helpers";
import { getVideoMetadata, getVideoThumbnail, scanVideoForQr } from "../core/commands";
import { logToBackend } from "../core/logging";
import { redactQr } from "../core/qr_redaction";
import type { ImportedClip } from "./imported_clip";
import { normalizeQr } from "./qr_evidence";
import { lookupCustomerByQr } from "./qr_lookup";
import { thumbnailPath } from "./thumbnail_path";

export const QR_SCAN_SECONDS = 20;

const positive = (value: number | undefined): value is number => typeof value === "number" && value > 0;

/** A new copy of the clip with its metadata, thumbnail, QR result and customer; never fails. */
export async function processVideo(clip: ImportedClip): Promise<ImportedClip> {
  const out: ImportedClip = { ...clip };
  const name = clipName(clip);
  try {
    if (!positive(out.duration)) {
      try {
        const info = await getVideoMetadata(clip.path);
        out.duration = info.duration;
        if (!out.created_at && info.created_at) out.created_at = info.created_at;
      } catch (error) {
        console.warn(`Failed to read video metadata for ${name}:`, error);
      }
      if (!positive(out.duration)) {
        out.included = false;
        out.needs_review = true;
        logToBackend(`unreadable clip quarantined: ${name} (no duration — truncated or corrupt file)`, "warn");
      }
    }

    try {
      const output = await thumbnailPath(clip.path);
      if (output) {
        await getVideoThumbnail(clip.path, output);
        out.thumbnail_path = output;
      }
    } catch {
      // A clip without a thumbnail still works.
    }

    try {
      const scanLength = positive(out.duration) ? Math.min(QR_SCAN_SECONDS, out.duration) : QR_SCAN_SECONDS;
      const result = await scanVideoForQr(clip.path, scanLength);
      out.qr_result = result;
      const code = normalizeQr(result.qr_code);
      if (result.found && code !== "") {
        console.log(`[QR] Found QR code: "${redactQr(code)}" — looking up customer...`);
        const lookup = await lookupCustomerByQr(code, "QR");
        if ("customer" in lookup) {
          out.customer = lookup.customer;
          delete out.customer_error;
        } else {
          out.customer_error = lookup.error;
        }
      }
    } catch {
      // No QR result: the clip is matched by hand or by its neighbours.
    }
  } catch (error) {
    console.error("Failed to process video:", error);
  }
  return out;
}
