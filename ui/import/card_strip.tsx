// The cards on the import screen: each card once, saying what it is, with
// the one action that does something for it and, in the strip, Eject where
// the card can be pulled.
import { AlertTriangle, CheckCircle, HardDrive, Image, Loader2 } from "lucide-react";
import type { RemovableDrive } from "../core/backend_records";
import { ejectCard } from "../cards/card_eject";
import { importFromDrive } from "../cards/card_ingest_run";
import { activeCardMonitor } from "../cards/card_monitor";
import { cardMediaSummary } from "../cards/card_texts";
import type { DayCard } from "../cards/card_fact";
import type { CardRow } from "../cards/card_types";
import { cardEntry, type CardEntry } from "./card_entry";
import { openCard } from "./card_actions";
import { scopedClasses } from "../views/scoped_classes";
import stylesheet from "./import_panel.module.css";

const css = scopedClasses(stylesheet);

function startImport(drive: RemovableDrive): void {
  const monitor = activeCardMonitor();
  if (monitor) void importFromDrive(monitor, drive);
}

function eject(row: CardRow): void {
  const monitor = activeCardMonitor();
  if (monitor) void ejectCard(monitor, row);
}

function CardMark({ entry, drive, large }: { entry: CardEntry; drive?: RemovableDrive; large?: boolean }) {
  // In the strip the strip's own card mark stands for every card; only a running card gets its own.
  if (entry.busy) return <Loader2 className={css("spin")} size={16} aria-hidden />;
  if (!large) return null;
  if (entry.fact.safe) return <CheckCircle className={css("colour-green")} size={16} aria-hidden />;
  if (!drive) return <AlertTriangle className={css("colour-orange")} size={16} aria-hidden />;
  if (drive.video_count === 0) return <Image size={16} aria-hidden />;
  return <HardDrive size={16} aria-hidden />;
}

function ActionButton({ entry, drive, row, large }: { entry: CardEntry; drive?: RemovableDrive; row?: CardRow; large?: boolean }) {
  const className = css(large ? "card-button card-button-large" : "card-button");
  if (entry.action === "open" && row) {
    const open = () => void openCard(row).catch((error) => console.error("Opening the card failed:", error));
    return large
      ? <button type="button" className={className} onClick={open}>Open {entry.name} safe copy</button>
      : <button type="button" className={className} aria-label={`Open ${entry.name}`} onClick={open}>Open</button>;
  }
  if (entry.action === "import" && drive) {
    const label = `Import from ${entry.name} (${cardMediaSummary(drive)})`;
    return large
      ? <button type="button" className={className} onClick={() => startImport(drive)}>{label}</button>
      : <button type="button" className={className} aria-label={label} onClick={() => startImport(drive)}>Import</button>;
  }
  return null;
}

/** One card: what it is (its fact, as the day sidebar says it), and only the actions that do something for it. */
export function CardEntryView({ card, large }: { card: DayCard; large?: boolean }) {
  const { drive, row } = card;
  const entry = cardEntry(drive, row, card.fact.inDay);
  return (
    <div role="group" aria-label={entry.name} className={css(large ? "card-entry card-entry-large" : "card-entry")}>
      {/* A large Import button already names the card and what it holds. */}
      {!(large && entry.action === "import") && (
        <span className={css("card-state")}>
          <CardMark entry={entry} drive={drive} large={large} />
          {entry.name}: {entry.state}
        </span>
      )}
      <ActionButton entry={entry} drive={drive} row={row} large={large} />
      {!large && entry.ejectable && row && (
        <button type="button" className={css("eject-button")} aria-label={`Eject ${entry.name}`} onClick={() => eject(row)}>
          Eject
        </button>
      )}
    </div>
  );
}

/** The cards in the slots, above what is loaded. */
export function CardStrip({ cards }: { cards: readonly DayCard[] }) {
  return (
    <div className={css("card-strip")}>
      <HardDrive size={16} aria-hidden />
      {cards.map((card) => <CardEntryView key={card.drivePath} card={card} />)}
    </div>
  );
}
