// What a card is and which action it offers, over the states a card goes through.
import { describe, expect, it } from "vitest";
import type { RemovableDrive } from "../core/backend_records";
import { cardEntry } from "./card_entry";
import { copiedRow } from "./testing/import_seed";

const DRIVE: RemovableDrive = {
  path: "/media/op/CARD2", name: "CARD2", is_camera_card: true, video_count: 2, photo_count: 1, media_bytes: 2048,
};
const copied = copiedRow(DRIVE.path, "CARD2");

describe("card entry", () => {
  it.each([
    ["inserted, not copied", DRIVE, undefined, false, ["2 videos + 1 photo", "import", false]],
    ["copying", DRIVE, { ...copied, status: "copying", safeToRemove: false }, false, ["Copying into Sorvane", null, false]],
    ["copied, waiting for the day", DRIVE, copied, false, ["Safe to pull", "open", true]],
    // In the day and safe to pull are one state, in one text (the day sidebar says the same).
    ["copied and in the day", DRIVE, copied, true, ["In the day · safe to pull", null, true]],
    ["formatted and in the day", DRIVE, { ...copied, formattedAt: "t" }, true, ["In the day · formatted, safe to pull", null, true]],
    ["opened, its clips cleared since", DRIVE, { ...copied, status: "opened" }, false, ["Safe to pull", "open", true]],
    ["ejecting", DRIVE, { ...copied, ejecting: true }, true, ["In the day · safe to pull", null, false]],
    ["pulled, copy not in the day", undefined, copied, false, ["Safe to pull", "open", false]],
    ["ejected, copy not in the day", undefined, { ...copied, ejectedAt: "2026-06-01T10:00:00Z" }, false, ["Ejected", "open", false]],
    // Ejected is said after the eject, also of a card in the day, which has nothing left to open.
    ["ejected, copy in the day", DRIVE, { ...copied, ejectedAt: "2026-06-01T10:00:00Z" }, true, ["Ejected · in the day", null, false]],
    ["failed, card still in", DRIVE, { ...copied, status: "failed", safeToRemove: false, message: "Copy failed: disk full" }, false,
      ["Needs attention — Copy failed: disk full", "import", false]],
    ["failed, card pulled", undefined, { ...copied, status: "failed", safeToRemove: false, message: "Copy failed: card removed" }, false,
      ["Needs attention — Copy failed: card removed", null, false]],
    // A copy kept from an earlier sign-in speaks for the card only while it holds what was copied.
    ["copied in an earlier sign-in, same card", DRIVE, { ...copied, resumedFromDisk: true, fingerprint: "CARD2:2v:1p:2048b" }, true,
      ["In the day · safe to pull", null, true]],
    ["copied in an earlier sign-in, filmed again since", DRIVE, { ...copied, resumedFromDisk: true, fingerprint: "CARD2:1v:0p:9b" }, true,
      ["2 videos + 1 photo", "import", false]],
  ] as const)("%s", (_case, drive, row, inDay, expected) => {
    const entry = cardEntry(drive, row as never, inDay);
    expect([entry.state, entry.action, entry.ejectable]).toEqual(expected);
    expect(entry.name).toBe("CARD2");
  });

  it("a copy still running is busy whatever its clips", () => {
    expect(cardEntry(DRIVE, { ...copied, status: "backing_up" }, true)).toMatchObject({ busy: true, action: null, state: "Backing up to SSD" });
  });
});
