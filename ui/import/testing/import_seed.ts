// Small records for the import panel's tests: clips, customers, card rows
// and a monitor whose ingest does nothing, so rows change only as a test
// (or an action under test) changes them.
import { useAppStore } from "../../core/app_store";
import type { Customer, MusicTrack } from "../../core/backend_records";
import { startCardMonitor, stopCardMonitor, type CardMonitor } from "../../cards/card_monitor";
import { cardStore } from "../../cards/card_state";
import type { CardRow } from "../../cards/card_types";
import type { ImportedClip } from "../../workflow/imported_clip";

export const customer = (id: string, name: string, changes: Partial<Customer> = {}): Customer => ({
  id, name, email: `${id}@example.com`, jump_date: "2026-06-01", qr_code: "", video_status: "pending", ...changes,
});

export const ANA = customer("cus-ana", "Ana Lima");
export const BEN = customer("cus-ben", "Ben Okafor");
export const TRACK = { id: "t1", name: "Blue Sky", duration: 120 } as unknown as MusicTrack;

export const clip = (name: string, changes: Partial<ImportedClip> = {}): ImportedClip => ({
  path: `/footage/${name}`, filename: name, size_bytes: 2048, duration: 30, ...changes,
});

/** A verified copy of a card at `drivePath` (clips under `{copy}/`), settled "ready". */
export function copiedRow(drivePath: string, driveName: string, changes: Partial<CardRow> = {}): CardRow {
  const localDir = `/data/imports/${driveName}`;
  return {
    drivePath, driveName, status: "ready", message: "Copied into Sorvane. Safe to pull.", safeToRemove: true,
    ingestToken: `${drivePath}@1_abcdef`, localDir,
    videos: [clip(`${driveName}_1.MP4`, { path: `${localDir}/${driveName}_1.MP4`, original_path: `${drivePath}/1.MP4`, safe_copy_verified: true })],
    photos: [],
    ...changes,
  };
}

export const putRows = (...rows: CardRow[]) =>
  cardStore.setState((state) => ({ cardRows: { ...state.cardRows, ...Object.fromEntries(rows.map((row) => [row.drivePath, row])) } }));

export const rowOf = (drivePath: string) => cardStore.getState().cardRows[drivePath];

export const toasts = () => useAppStore.getState().notifications.map((toast) => `${toast.type}: ${toast.message}`);

/** A card monitor that never ingests by itself; stop it after the test. */
export function quietMonitor(): CardMonitor {
  return startCardMonitor({ ingest: { importFromDrive: async () => {}, maybeStartCardProbe: () => {} } });
}

export { stopCardMonitor };
