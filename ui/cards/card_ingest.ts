// The card ingest as the card monitor sees it: the monitor decides when a
// card is copied and follows the copy events; the ingest does the work
// (scan, copy, backup, format) and the QR probe of copied clips, reporting
// through the monitor's row and copy-job operations.
import type { CopiedMediaFile, RemovableDrive } from "../core/backend_records";
import type { CardMonitor } from "./card_monitor";

export interface CardIngest {
  /**
   * Ingests one detected card. Owns the card's row from its first update
   * (a fresh ingest token, status "scanning") to a settled status, and
   * registers each copy with `monitor.registerCopyJob` so its events reach
   * the row. Never rejects: failures end in the row's "failed" status.
   */
  importFromDrive(drive: RemovableDrive, monitor: CardMonitor): Promise<void>;
  /**
   * A verified file of the copy into app storage, offered to the card's QR
   * probe; `token` is the ingest run the copy belongs to.
   */
  maybeStartCardProbe(file: CopiedMediaFile, drivePath: string, token: string | undefined, monitor: CardMonitor): void;
}
