// The import's readiness as the panel reads it: why it cannot render yet
// (first reason wins) and what the copied-card dialog may offer.
import { describe, expect, it } from "vitest";
import { videoGroups } from "../workflow/customer_groups";
import type { ImportedClip } from "../workflow/imported_clip";
import { durationText, fileSizeText, importValues, photosLoadedText, type ImportInputs } from "./import_values";
import { ANA, clip, copiedRow, TRACK } from "./testing/import_seed";

function valuesOf(clips: ImportedClip[], changes: Partial<ImportInputs> = {}) {
  return importValues({
    importedVideos: clips, importedPhotos: [], groups: videoGroups(clips), cardRows: {}, customer: ANA,
    selectedTrack: TRACK, isProcessing: false, wasDayImport: false, pendingCard: null, renderQueue: [], ...changes,
  });
}

const jump = clip("jump.MP4", { video_type: "skydive" });
const copying = { original_path: "/media/CARD/jump.MP4", safe_copy_verified: false };

describe("photos loaded without videos", () => {
  const queued = (id: string, archived_at?: string) => ({ customer: { ...ANA, id }, archived_at });
  it.each([
    ["no customer", 1, null, [], "1 photo loaded — import the video card to build their edit"],
    ["nothing queued", 2, ANA, [], `2 photos loaded for ${ANA.name} — import the video card to build their edit`],
    ["another customer queued", 2, ANA, [queued("other")], `2 photos loaded for ${ANA.name} — import the video card to build their edit`],
    ["their edit queued", 6, ANA, [queued(ANA.id)], `6 photos loaded for ${ANA.name} — their edit is in the render queue`],
    ["their edit archived", 2, ANA, [queued(ANA.id, "2026-12-17T10:00:00Z")], `2 photos loaded for ${ANA.name} — import the video card to build their edit`],
  ] as const)("%s", (_, count, customer, queue, text) => {
    expect(photosLoadedText(count, customer, queue)).toBe(text);
  });
});

describe("render blocker", () => {
  it.each<[string, ImportedClip[], Partial<ImportInputs>, string | null]>([
    ["no customer wins over everything", [jump], { customer: null, selectedTrack: null }, "Assign a customer first"],
    ["then the music", [jump], { selectedTrack: null }, "Choose a music track"],
    ["an included, copied jump renders", [jump, clip("b.MP4")], {}, null],
    ["a jump still copying waits", [{ ...jump, ...copying }], {}, "Copy into Sorvane must finish before rendering"],
    // An excluded clip still copying does not hold the render back.
    ["only included clips must be copied", [jump, clip("b.MP4", { ...copying, included: false })], {}, null],
    ["an excluded jump", [{ ...jump, included: false }, clip("b.MP4")], {}, "Jump clip is excluded — include it to render"],
    ["the one clip to review is offered", [clip("a.MP4", { needs_review: true, detection_status: "no_telemetry" }), clip("b.MP4")], {},
      "Is a.MP4 the jump? Mark it as skydive to render"],
    ["no telemetry and nothing to offer", [clip("a.MP4", { detection_status: "no_telemetry" })], {},
      "No skydive detected (no telemetry in these files) — press the Skydive button under the jump clip"],
    ["otherwise", [clip("a.MP4", { detection_status: "complete" })], {}, "No skydive clip tagged — press the Skydive button under the jump clip"],
  ])("%s", (_, clips, changes, expected) => {
    expect(valuesOf(clips, changes).renderBlocker).toBe(expected);
  });

  it("asks about the suggested jump only with a customer and a track", () => {
    const review = [clip("a.MP4", { needs_review: true }), clip("b.MP4")];
    expect(valuesOf(review).showJumpQuestion).toBe(true);
    expect(valuesOf(review, { selectedTrack: null }).showJumpQuestion).toBe(false);
    expect(valuesOf(review, { customer: null }).showJumpQuestion).toBe(false);
  });
});

describe("import values", () => {
  it("hides the unassigned group while a pass runs or a card is active", () => {
    const clips = [clip("a.MP4")];
    expect(valuesOf(clips).showUnassignedGroups).toBe(true);
    expect(valuesOf(clips, { isProcessing: true }).showUnassignedGroups).toBe(false);
    const active = { "/media/CARD": copiedRow("/media/CARD", "CARD", { status: "copying" }) };
    expect(valuesOf(clips, { cardRows: active }).showUnassignedGroups).toBe(false);
    expect(valuesOf([clip("a.MP4", { customer: ANA })]).showUnassignedGroups).toBe(false);
  });

  it("a photo still on a card keeps the import from being safe to remove", () => {
    const rows = { "/media/CARD": copiedRow("/media/CARD", "CARD") };
    const clips = [clip("a.MP4")];
    expect(valuesOf(clips, { cardRows: rows }).importSafeToRemove).toBe(true);
    const onCard = valuesOf(clips, { cardRows: rows, importedPhotos: ["/media/CARD/DCIM/p.JPG"] });
    expect([onCard.cardPhotosStillOnCard, onCard.importSafeToRemove]).toEqual([true, false]);
    // A sibling folder whose name only starts like the card's is not on the card.
    expect(valuesOf(clips, { cardRows: rows, importedPhotos: ["/media/CARD2/p.JPG"] }).cardPhotosStillOnCard).toBe(false);
  });

  it("offers adding a copied card to the day only when it is verified and not loaded", () => {
    const clips = [clip("a.MP4", { customer: ANA })];
    const row = copiedRow("/media/CARD", "CARD");
    expect(valuesOf(clips, { pendingCard: row }).pendingCanAddToDay).toBe(true);
    expect(valuesOf([...clips, ...row.videos!], { pendingCard: row }).pendingCanAddToDay).toBe(false);
    const copying = { ...row, videos: row.videos!.map((video) => ({ ...video, safe_copy_verified: false })) };
    expect(valuesOf(clips, { pendingCard: copying }).pendingCanAddToDay).toBe(false);
  });

  it.each([[undefined, "--", "--:--"], [0, "--", "--:--"], [Number.NaN, "--", "--:--"], [1536, "2 KB", "25:36"], [65, "65 B", "1:05"], [125.7, "125.7 B", "2:05"]])(
    "formats %s as size %s and duration %s", (value, size, duration) => {
      expect(fileSizeText(value)).toBe(size);
      expect(durationText(value)).toBe(duration);
    });
});
