// Ejecting a card whose copy is safe. A card that is already gone (pulled,
// or unmounted by its format) counts as ejected.
import { useAppStore } from "../core/app_store";
import { ejectRemovableDrive } from "../core/commands";
import { errorText } from "../core/error_text";
import type { CardMonitor } from "./card_monitor";
import { isEjectGoneError } from "./card_rules";
import { cardStore } from "./card_state";
import type { CardRow } from "./card_types";

export async function ejectCard(monitor: CardMonitor, row: CardRow): Promise<void> {
  const state = cardStore.getState();
  const drivePath = row.drivePath;
  if (!row.safeToRemove || row.ejectedAt || state.ejectingDrives.includes(drivePath)) return;
  if (row.ingestToken && state.cardRows[drivePath]?.ingestToken !== row.ingestToken) return;
  const token = row.ingestToken;
  cardStore.setState((current) => ({ ejectingDrives: [...current.ejectingDrives, drivePath] }));
  monitor.updateCardRow(drivePath, { ejecting: true }, token);
  let ejected = false;
  try {
    try {
      await ejectRemovableDrive(drivePath);
      ejected = true;
    } catch (failure) {
      if (!isEjectGoneError(failure)) throw failure;
      ejected = true;
    }
    monitor.updateCardRow(drivePath, {
      status: "ready", ejecting: false, ejectedAt: new Date().toISOString(), message: "Ejected — pull the card.",
      safeToRemove: true,
    }, token);
  } catch (failure) {
    monitor.updateCardRow(drivePath, { ejecting: false }, token);
    useAppStore.getState().addNotification({
      type: "error",
      message: `Could not eject ${row.driveName}: ${errorText(failure)}. The copy is already verified — the card is still safe to pull.`,
      duration: 8000,
    });
  } finally {
    cardStore.setState((current) => ({ ejectingDrives: current.ejectingDrives.filter((path) => path !== drivePath) }));
    if (ejected) void monitor.pollDrives();
  }
}
