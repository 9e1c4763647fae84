// Watches a running upload beside it: an upload whose bytes stop moving for
// too long fails the wait, so a dead connection cannot hold a send slot for
// ever. The core's upload itself goes on; a later attempt takes it over.
import { getUploadProgress } from "../core/commands";
import { STALLED_TEXT, UploadStalledError } from "./delivery_failure";

export const STALL_CHECK_MS = 2000;
export const STALL_LIMIT_MS = 120_000;

/** Waits for `upload`; fails with the stall text when its progress id shows no progress for too long. */
export function watchUploadStall<T>(upload: Promise<T>, progressId: string): Promise<T> {
  return new Promise<T>((resolve, reject) => {
    let settled = false;
    let largest = -1;
    let answered = false;
    let lastProgress = Date.now();
    const finish = () => {
      settled = true;
      clearInterval(timer);
    };
    const timer = setInterval(async () => {
      try {
        const info = await getUploadProgress(progressId);
        if (settled) return;
        if (!answered || info.percent >= 100 || info.bytes_uploaded > largest) lastProgress = Date.now();
        answered = true;
        largest = Math.max(largest, info.bytes_uploaded);
      } catch {
        // A failed progress question says nothing about the upload.
      }
      if (settled || Date.now() - lastProgress < STALL_LIMIT_MS) return;
      finish();
      reject(new UploadStalledError(STALLED_TEXT));
    }, STALL_CHECK_MS);
    upload.then(
      (value) => {
        if (settled) return;
        finish();
        resolve(value);
      },
      (failure) => {
        if (settled) return;
        finish();
        reject(failure);
      },
    );
  });
}
