// The card monitor's working state. It lives as long as the signed-in
// layout: every start of the monitor begins from the initial state, so rows,
// jobs and switches of an earlier sign-in are gone (stored keys stay).
import type { Customer, RemovableDrive } from "../core/backend_records";
import { createStore } from "../core/store_kit";
import type { CameraSource } from "../workflow/imported_clip";
import type { CardRow, CopyJob } from "./card_types";

export interface CardState {
  /** Drive path -> row, in the order the rows were first created. */
  cardRows: Record<string, CardRow>;
  /** Copy job id -> the copy it belongs to. */
  copyJobs: Record<string, CopyJob>;
  /** The drive list of the last poll that was applied. */
  detectedDrives: RemovableDrive[];
  isDetectingDrives: boolean;
  liveCardPath: string | null;
  /** Ingest token -> the running QR probe of that run. */
  cardProbes: Record<string, Promise<unknown>>;
  /** Ingest token -> the customer the probe found (null: none). */
  probedCustomers: Record<string, Customer | null>;
  ejectingDrives: string[];
  /** Completed-ingest keys the automatic append already tried. */
  autoAppendTried: string[];
  harnessCombiMode: "handcam" | "outside" | null;
  pendingCard: CardRow | null;
  combineCardSource: CameraSource;
  combineConfirmOpen: boolean;
  secondCardBanner: boolean;
  importChoice: unknown;
  backupEnabled: boolean;
  backupRoot: string | null;
  /** Formatting after a verified copy; for this run only, never stored. */
  formatCard: boolean;
  /** The operator is being asked before formatting is switched on. */
  formatConfirmOpen: boolean;
}

export const initialCardState = (): CardState => ({
  cardRows: {},
  copyJobs: {},
  detectedDrives: [],
  isDetectingDrives: false,
  liveCardPath: null,
  cardProbes: {},
  probedCustomers: {},
  ejectingDrives: [],
  autoAppendTried: [],
  harnessCombiMode: null,
  pendingCard: null,
  combineCardSource: "outside",
  combineConfirmOpen: false,
  secondCardBanner: false,
  importChoice: null,
  backupEnabled: false,
  backupRoot: null,
  formatCard: false,
  formatConfirmOpen: false,
});

export const cardStore = createStore<CardState>()(() => initialCardState());
