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
    ["copied, waiting for the day", DRIVE, copied, false, ["safe to pull", "open", true]],
    ["copied and in the day", DRIVE, copied, true, ["in the day", null, true]],
    ["opened, its clips cleared since", DRIVE, { ...copied, status: "opened" }, false, ["safe to pull", "open", true]],
    ["ejecting", DRIVE, { ...copied, ejecting: true }, true, ["in the day", null, false]],
    ["pulled, copy not in the day", undefined, copied, false, ["safe to pull", "open", false]],
    ["ejected, copy not in the day", undefined, { ...copied, ejectedAt: "2026-06-01T10:00:00Z" }, false, ["ejected", "open", false]],
    ["failed, card still in", DRIVE, { ...copied, status: "failed", safeToRemove: false, message: "Copy failed: disk full" }, false,
      ["Copy failed: disk full", "import", false]],
    ["failed, card pulled", undefined, { ...copied, status: "failed", safeToRemove: false, message: "Copy failed: card removed" }, false,
      ["Copy failed: card removed", null, false]],
  ] as const)("%s", (_case, drive, row, inDay, expected) => {
    const entry = cardEntry(drive, row as never, inDay);
    expect([entry.state, entry.action, entry.ejectable]).toEqual(expected);
    expect(entry.name).toBe("CARD2");
  });

  it("a copy still running is busy whatever its clips", () => {
    expect(cardEntry(DRIVE, { ...copied, status: "backing_up" }, true)).toMatchObject({ busy: true, action: null, state: "Backing up to SSD" });
  });
});
