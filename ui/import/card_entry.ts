// What one camera card is right now and the one action that does something
// for it, for the card strip and the start screen. A card's state is read,
// not pressed: a card in the day or still copying offers no action, so the
// operator never meets a button that only asks again what is already done.
import type { RemovableDrive } from "../core/backend_records";
import { cardStatusLabel, isActiveCardStatus } from "../cards/card_rules";
import { cardMediaSummary } from "../cards/card_texts";
import type { CardRow } from "../cards/card_types";

export type CardAction = "open" | "import";

export interface CardEntry {
  name: string;
  /** What the card is: "in the day", "safe to pull", the copy's progress, what it holds. */
  state: string;
  action: CardAction | null;
  busy: boolean;
  /** Ejecting would pull a card whose copy is safe and that is not already going. */
  ejectable: boolean;
}

/** The entry of a card detected as `drive` and/or known by its copy `row`; `inDay` from isCardInDay. */
export function cardEntry(drive: RemovableDrive | undefined, row: CardRow | undefined, inDay: boolean): CardEntry {
  const name = drive?.name ?? row?.driveName ?? "";
  const ejectable = !!drive && !!row?.safeToRemove && !row.ejecting && !row.ejectedAt;
  const entry = (state: string, action: CardAction | null, busy = false): CardEntry =>
    ({ name, state, action, busy, ejectable });
  if (row && isActiveCardStatus(row.status)) return entry(cardStatusLabel(row) ?? row.message, null, true);
  if (inDay) return entry("in the day", null);
  if (row && (row.status === "ready" || row.status === "opened") && row.localDir) {
    if (row.ejectedAt) return entry("ejected", "open");
    return entry(row.safeToRemove ? "safe to pull" : "copied", "open");
  }
  // A failed copy says why; with the card still in, importing it again is the way on.
  if (row?.status === "failed") return entry(row.message || (cardStatusLabel(row) ?? ""), drive ? "import" : null);
  if (drive) return entry(cardMediaSummary(drive), "import");
  return entry(row?.message || (row ? cardStatusLabel(row) : null) || "", null);
}
