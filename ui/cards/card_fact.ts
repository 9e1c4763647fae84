// Where one camera card stands, as every screen says it: the day sidebar's
// card list and summary, the import screen's strip and start screen, and the
// day's counts all read `cardFact`, so no two of them can tell a card apart.
import type { RemovableDrive } from "../core/backend_records";
import type { ImportedClip } from "../workflow/imported_clip";
import { isActiveCardStatus, isCardInDay } from "./card_rules";
import { cardFingerprint } from "./card_storage";
import type { CardRow, CardStatus } from "./card_types";

export type CardKind = "detected" | "copying" | "failed" | "copied" | "in_day" | "ejected";

export interface CardFact {
  kind: CardKind;
  /** The one text of the card's state, e.g. "In the day · safe to pull". */
  label: string;
  /** Why a failed card needs attention; null otherwise. */
  detail: string | null;
  busy: boolean;
  /** Its verified copy is in Sorvane: the card may be pulled. */
  safe: boolean;
  /** Its footage is part of the day (loaded, or queued with its customers' items). */
  inDay: boolean;
}

export const DETECTED_LABEL = "Detected — open Import to copy";

const BUSY_LABELS: Partial<Record<CardStatus, string>> = {
  scanning: "Scanning card",
  copying: "Copying into Sorvane",
  backing_up: "Backing up to SSD",
  formatting: "Formatting card",
};

/**
 * A row kept from an earlier sign-in or run speaks for the card in the slot
 * only while the card still holds what was copied; a card filmed again is a
 * new card.
 */
export function rowOfDrive(row: CardRow | undefined, drive: RemovableDrive | undefined): CardRow | undefined {
  if (!row || !drive || !row.resumedFromDisk || !row.fingerprint) return row;
  // An empty card was formatted after its copy; only new footage makes it another card.
  if (drive.video_count === 0 && drive.photo_count === 0) return row;
  return row.fingerprint === cardFingerprint(drive) ? row : undefined;
}

/** The card detected as `drive` and/or known by its copy `row`; `inDay` from isCardInDay. */
export function cardFact(row: CardRow | undefined, drive: RemovableDrive | undefined, inDay: boolean): CardFact {
  const fact = (kind: CardKind, label: string, extra: Partial<CardFact> = {}): CardFact =>
    ({ kind, label, detail: null, busy: false, safe: false, inDay: kind !== "detected" && inDay, ...extra });
  const own = rowOfDrive(row, drive);
  if (!own) return fact("detected", DETECTED_LABEL);
  if (isActiveCardStatus(own.status)) {
    // A background backup runs after the copy is verified: the card is safe meanwhile.
    return fact("copying", BUSY_LABELS[own.status] ?? own.message, { busy: true, safe: own.status === "backing_up" });
  }
  if (own.status === "failed") return fact("failed", "Needs attention", { detail: own.message || null, safe: own.safeToRemove });
  const safeText = own.formattedAt ? "formatted, safe to pull" : "safe to pull";
  if (own.ejectedAt) return fact("ejected", inDay ? "Ejected · in the day" : "Ejected", { safe: true });
  if (inDay) return fact("in_day", drive ? `In the day · ${safeText}` : "In the day", { safe: true });
  return fact("copied", safeText[0].toUpperCase() + safeText.slice(1), { safe: true });
}

export const cameraCardsWithMedia = (drives: readonly RemovableDrive[]): RemovableDrive[] =>
  drives.filter((drive) => drive.is_camera_card && (drive.video_count > 0 || drive.photo_count > 0));

export interface DayCardInputs {
  cardRows: Readonly<Record<string, CardRow>>;
  detectedDrives: readonly RemovableDrive[];
  importedVideos: readonly ImportedClip[];
  importedPhotos: readonly string[];
  /** The source clips of the render queue's items. */
  queuedClips: readonly { path: string }[];
}

export interface DayCard {
  key: string;
  drivePath: string;
  name: string;
  drive: RemovableDrive | undefined;
  row: CardRow | undefined;
  fact: CardFact;
}

/**
 * Every card of the day once: the camera cards in the slots, then the cards
 * known by their copy, in a slot still (emptied by a format) or not (pulled,
 * or seen in an earlier sign-in).
 */
export function dayCards(inputs: DayCardInputs): DayCard[] {
  const { cardRows, detectedDrives, importedVideos, importedPhotos, queuedClips } = inputs;
  const inserted = cameraCardsWithMedia(detectedDrives);
  const present = new Set(inserted.map((drive) => drive.path));
  const slotOf = (path: string) => detectedDrives.find((drive) => drive.path === path);
  const card = (drivePath: string, drive: RemovableDrive | undefined, row: CardRow | undefined): DayCard => {
    const own = drive ? rowOfDrive(row, drive) : row;
    const inDay = !!own && isCardInDay(own, importedVideos, importedPhotos, queuedClips);
    return {
      key: own ? `${drivePath}::${own.ingestToken ?? ""}` : `detected::${drivePath}`,
      drivePath,
      name: drive?.name ?? own?.driveName ?? drivePath,
      drive,
      row: own,
      fact: cardFact(own, drive, inDay),
    };
  };
  return [
    ...inserted.map((drive) => card(drive.path, drive, cardRows[drive.path])),
    ...Object.values(cardRows).filter((row) => !present.has(row.drivePath))
      .map((row) => card(row.drivePath, slotOf(row.drivePath), row)),
  ];
}

export interface CardCounts {
  inDay: number;
  toImport: number;
  copying: number;
  failed: number;
}

export function cardCounts(cards: readonly DayCard[]): CardCounts {
  const count = (test: (card: DayCard) => boolean) => cards.filter(test).length;
  return {
    inDay: count((card) => card.fact.inDay),
    toImport: count((card) => card.fact.kind === "detected"),
    copying: count((card) => card.fact.kind === "copying"),
    failed: count((card) => card.fact.kind === "failed"),
  };
}
