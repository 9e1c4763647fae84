// What one camera card is right now and the one action that does something
// for it, for the card strip and the start screen. The state is the card's
// fact, the same text the day sidebar shows; a card in the day or still
// copying offers no action, so the operator never meets a button that only
// asks again what is already done. A card copied before (this sign-in or an
// earlier one) offers its copy, never a second copy.
import type { RemovableDrive } from "../core/backend_records";
import { cardFact, type CardFact } from "../cards/card_fact";
import { cardMediaSummary } from "../cards/card_texts";
import type { CardRow } from "../cards/card_types";

export type CardAction = "open" | "import";

export interface CardEntry {
  name: string;
  /** What the card is: its fact's text; what it holds while it is only detected. */
  state: string;
  action: CardAction | null;
  busy: boolean;
  /** Ejecting would pull a card whose copy is safe and that is not already going. */
  ejectable: boolean;
  fact: CardFact;
}

/** The entry of a card detected as `drive` and/or known by its copy `row`; `inDay` from isCardInDay. */
export function cardEntry(drive: RemovableDrive | undefined, row: CardRow | undefined, inDay: boolean): CardEntry {
  const fact = cardFact(row, drive, inDay);
  const own = fact.kind === "detected" ? undefined : row;
  const name = drive?.name ?? own?.driveName ?? row?.driveName ?? "";
  const ejectable = !!drive && !!own?.safeToRemove && !own.ejecting && !own.ejectedAt;
  const entry = (state: string, action: CardAction | null): CardEntry =>
    ({ name, state, action, busy: fact.busy, ejectable, fact });
  switch (fact.kind) {
    case "detected":
      return entry(drive ? cardMediaSummary(drive) : fact.label, drive ? "import" : null);
    case "copying":
    case "in_day":
      return entry(fact.label, null);
    case "failed":
      // With the card still in, importing it again is the way on.
      return entry(fact.detail ? `${fact.label} — ${fact.detail}` : fact.label, drive ? "import" : null);
    default:
      return entry(fact.label, own?.localDir && !fact.inDay ? "open" : null);
  }
}
