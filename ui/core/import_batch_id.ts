/**
 * A fresh id for one import: "batch_{ms since the epoch}_{8 hex digits}".
 * The random part keeps two imports in one millisecond apart.
 */
export function newImportBatchId(): string {
  return `batch_${Date.now()}_${crypto.randomUUID().slice(0, 8)}`;
}
