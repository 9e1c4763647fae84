// The cards the screens list and the rows of the day sidebar's card list,
// each card's state from its card fact.
import { cameraCardsWithMedia, dayCards, type DayCard, type DayCardInputs } from "./card_fact";
import type { CardMonitorRow } from "./card_types";

export { cameraCardsWithMedia };

export type MonitorInputs = DayCardInputs;

/**
 * Whether a screen lists the card: every card in a slot, and of the others
 * those running, failed, or copied but not yet part of the day.
 */
export const isListedCard = ({ drive, fact }: DayCard): boolean =>
  !!drive || fact.busy || fact.kind === "failed" || fact.kind === "copied";

export const monitoredCards = (inputs: MonitorInputs): DayCard[] => dayCards(inputs).filter(isListedCard);

const rounded = (value: number | undefined) => Math.round(value ?? 0);

export function cardMonitorRows(inputs: MonitorInputs): CardMonitorRow[] {
  return monitoredCards(inputs).map(({ key, name, row, fact }): CardMonitorRow => ({
    key,
    name,
    statusLabel: fact.label,
    active: fact.busy,
    failed: fact.kind === "failed",
    safe: fact.safe,
    progress: row && (row.status === "copying" || row.status === "scanning") ? rounded(row.progress)
      // The read-back of the copies before the erase, once the core reports it.
      : row?.status === "formatting" && row.progress !== undefined ? rounded(row.progress) : null,
    backupProgress: row?.status === "backing_up" ? rounded(row.backupProgress) : null,
    customerName: row?.customerName ?? null,
    customerId: row?.customerId ?? null,
  }));
}
