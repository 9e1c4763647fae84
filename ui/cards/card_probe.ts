// The card's QR probe: names the customer on a card from its first photo
// (or, without photos, its first clip) as soon as that one file is safely
// copied, long before the processing pass reads the whole card. A probe
// never fails the ingest.
import { currentAuthToken } from "../core/auth_token";
import type { CopiedMediaFile, QrScanResult } from "../core/backend_records";
import { decodeQrFromFrame, fetchCustomerByQr, scanVideoForQr } from "../core/commands";
import type { CardMonitor } from "./card_monitor";
import { clipSourcePath } from "./card_rules";
import { cardStore } from "./card_state";

/** How far into the probe clip the QR shot is looked for. */
export const PROBE_SCAN_SECONDS = 10;

/** Starts the probe of the run `token` when `file` is the copy of the card's probe file. */
export function maybeStartCardProbe(
  file: CopiedMediaFile,
  drivePath: string,
  token: string | undefined,
  monitor: CardMonitor,
): void {
  const state = cardStore.getState();
  const row = state.cardRows[drivePath];
  if (!token || row?.ingestToken !== token || Object.hasOwn(state.cardProbes, token)) return;
  const firstPhoto = row.photos?.[0];
  const firstVideo = row.videos?.[0];
  const probeFile = firstPhoto ?? (firstVideo ? clipSourcePath(firstVideo) : undefined);
  if (!probeFile || file.source_path !== probeFile) return;
  const probe = probeCardCustomer(monitor, drivePath, token, file.path, firstPhoto !== undefined);
  cardStore.setState((current) => ({ cardProbes: { ...current.cardProbes, [token]: probe } }));
}

/** Reads the QR code of the copied probe file and looks its customer up; resolves in every case. */
export async function probeCardCustomer(
  monitor: CardMonitor,
  drivePath: string,
  token: string,
  copyPath: string,
  isPhoto: boolean,
): Promise<void> {
  try {
    const found: QrScanResult | null = isPhoto
      ? await decodeQrFromFrame(copyPath)
      : await scanVideoForQr(copyPath, PROBE_SCAN_SECONDS);
    const code = found?.found ? found.qr_code?.trim() : undefined;
    if (!code) return;
    const customer = await fetchCustomerByQr(code, currentAuthToken());
    if (!customer?.name) return;
    cardStore.setState((state) => ({ probedCustomers: { ...state.probedCustomers, [token]: customer } }));
    monitor.updateCardRow(drivePath, { customerName: customer.name, customerId: customer.id }, token);
  } catch (error) {
    console.warn("[CardProbe] Customer probe failed (non-fatal):", error);
  }
}
