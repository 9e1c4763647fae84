// One fact per card, read by every screen: the day sidebar's card rows, the
// import screen's entries and the day's counts say the same of each card.
import { describe, expect, it } from "vitest";
import type { RemovableDrive } from "../core/backend_records";
import { cardEntry } from "../import/card_entry";
import { copiedRow } from "../import/testing/import_seed";
import { cardCounts, dayCards, DETECTED_LABEL } from "./card_fact";
import { cardMonitorRows } from "./card_monitor_rows";
import type { CardRow } from "./card_types";

const drive = (name: string, changes: Partial<RemovableDrive> = {}): RemovableDrive => ({
  path: `/media/op/${name}`, name, is_camera_card: true, video_count: 1, photo_count: 0, media_bytes: 2048, ...changes,
});
const rowsOf = (...rows: CardRow[]) => Object.fromEntries(rows.map((row) => [row.drivePath, row]));

describe("the day's cards", () => {
  // Four cards of one day: one detected and not copied, one copying, one copied and loaded, one whose
  // footage went to the queue and that was ejected; a fifth copied and pulled before it joined the day.
  const A = drive("GOPRO_A");
  const B = drive("GOPRO_B");
  const C = drive("GOPRO_C");
  const D = drive("GOPRO_D");
  const copying = copiedRow(B.path, "GOPRO_B", { status: "copying", safeToRemove: false, progress: 40 });
  const loaded = copiedRow(C.path, "GOPRO_C");
  const queued = copiedRow(D.path, "GOPRO_D", { ejectedAt: "2026-12-17T12:00:00Z" });
  const pulled = copiedRow("/media/op/GOPRO_E", "GOPRO_E");
  const inputs = {
    cardRows: rowsOf(copying, loaded, queued, pulled),
    detectedDrives: [A, B, C, D, drive("USB", { is_camera_card: false })],
    importedVideos: loaded.videos!,
    importedPhotos: [],
    queuedClips: queued.videos!,
  };

  it("each card once, with one state", () => {
    expect(dayCards(inputs).map((card) => [card.name, card.fact.kind, card.fact.label])).toEqual([
      ["GOPRO_A", "detected", DETECTED_LABEL],
      ["GOPRO_B", "copying", "Copying into Sorvane"],
      ["GOPRO_C", "in_day", "In the day · safe to pull"],
      ["GOPRO_D", "ejected", "Ejected · in the day"],
      ["GOPRO_E", "copied", "Safe to pull"],
    ]);
    expect(cardCounts(dayCards(inputs))).toEqual({ inDay: 2, toImport: 1, copying: 1, failed: 0 });
  });

  it("the day sidebar and the import screen say the same of every card that has a copy", () => {
    const sidebar = new Map(cardMonitorRows(inputs).map((row) => [row.name, row.statusLabel]));
    for (const card of dayCards(inputs).filter((each) => each.fact.kind !== "detected")) {
      expect(cardEntry(card.drive, card.row, card.fact.inDay).state, card.name).toBe(sidebar.get(card.name));
    }
    // A detected card reads the same in the sidebar and offers Import on the import screen.
    expect(sidebar.get("GOPRO_A")).toBe(DETECTED_LABEL);
    expect(cardEntry(A, undefined, false).action).toBe("import");
  });

  it("a card emptied by its format stays listed in its slot, formatted and safe to pull", () => {
    const formatted = copiedRow(A.path, "GOPRO_A", { formattedAt: "2026-12-17T12:00:00Z", resumedFromDisk: true, fingerprint: "GOPRO_A:1v:0p:2048b" });
    const empty = { ...A, video_count: 0, media_bytes: 0 };
    const cards = dayCards({ ...inputs, cardRows: rowsOf(formatted), detectedDrives: [empty], importedVideos: formatted.videos! });
    expect(cards.map((card) => [card.name, card.fact.label])).toEqual([["GOPRO_A", "In the day · formatted, safe to pull"]]);
    expect(cardMonitorRows({ ...inputs, cardRows: rowsOf(formatted), detectedDrives: [empty], importedVideos: formatted.videos! })
      .map((row) => row.statusLabel)).toEqual(["In the day · formatted, safe to pull"]);
  });

  it("nothing running is never reported as copying", () => {
    const rows = cardMonitorRows({ ...inputs, cardRows: rowsOf(loaded) });
    expect(rows.filter((row) => row.active)).toEqual([]);
  });
});
