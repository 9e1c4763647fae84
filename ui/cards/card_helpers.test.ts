// The pure rules and texts around cards and customer groups.
import { describe, expect, it } from "vitest";
import type { Customer, RemovableDrive } from "../core/backend_records";
import type { VideoGroup } from "../workflow/customer_groups";
import type { ImportedClip } from "../workflow/imported_clip";
import {
  cardActionHint, cardCombineDecision, completedIngestKey, formatCheckDrive, isCardLoaded, isEjectGoneError,
  mergeOperatorEdits, newIngestToken, reappearedDriveRows, relinkClipToCopy,
} from "./card_rules";
import {
  cardMediaSummary, clockStamp, formatSize, formatSpeed, importFolderLabel, mediaNameLabel, mediaRangeLabel,
  naturalPathSort, sanitizeFolderLabel, volumeNameLabel,
} from "./card_texts";
import type { CardRow } from "./card_types";
import {
  cardsFromBatches, groupAssignScope, groupRenderBlocker, isDayActionLane, isOutlierGroup, medianOf,
} from "./import_grouping";

const customer = (id: string, name = id): Customer =>
  ({ id, name, email: "", jump_date: "", qr_code: "", video_status: "" });
const clip = (path: string, changes: Partial<ImportedClip> = {}): ImportedClip => ({ path, ...changes });
const group = (who: Customer | null, seconds: number[]): VideoGroup =>
  ({ customer: who, videos: seconds.map((duration, i) => clip(`/c/${who?.id}/${i}.mp4`, { duration })) });
const row = (changes: Partial<CardRow> = {}): CardRow =>
  ({ drivePath: "/media/op/CARD", driveName: "CARD", status: "ready", message: "", safeToRemove: true, ...changes });
// A verified copy of two clips.
const copied = (changes: Partial<CardRow> = {}) => row({
  localDir: "/data/imports/card",
  videos: [
    clip("/data/imports/card/A.MP4", { original_path: "/media/op/CARD/A.MP4", safe_copy_verified: true }),
    clip("/data/imports/card/B.MP4", { original_path: "/media/op/CARD/B.MP4", safe_copy_verified: true }),
  ],
  ...changes,
});

describe("cards and groups of an import", () => {
  it("numbers cards by first appearance and keeps a missing batch as a card of its own", () => {
    const cards = cardsFromBatches([
      clip("1", { import_batch: "b2", camera_source: "outside" }),
      clip("2"),
      clip("3", { import_batch: "b1", camera_source: "handcam" }),
      clip("4", { import_batch: "b2", camera_source: "outside" }),
      clip("5", { import_batch: "b1" }),
    ]);
    expect(cards.map((card) => [card.batchId, card.cardNumber, card.clips.map((c) => c.path), card.cameraSource]))
      .toEqual([["b2", 1, ["1", "4"], "outside"], [undefined, 2, ["2"], null], ["b1", 3, ["3", "5"], null]]);
  });

  it.each([
    ["no customer", { customer: null, videos: [clip("a", { video_type: "skydive" })] }, "Assign a customer first"],
    ["the only skydive clip excluded", {
      customer: customer("c"), videos: [clip("a", { video_type: "skydive", included: false }), clip("b")],
    }, "No skydive clip tagged — press the Skydive button under the jump clip"],
    ["a card clip still copying", {
      customer: customer("c"), videos: [clip("a", { video_type: "skydive", original_path: "/card/a" })],
    }, "Copy into Sorvane must finish before rendering"],
    ["an excluded clip still copying", {
      customer: customer("c"),
      videos: [clip("a", { video_type: "skydive" }), clip("b", { original_path: "/card/b", included: false })],
    }, null],
  ] as const)("render blocker: %s", (_, g, text) => {
    expect(groupRenderBlocker(g as VideoGroup)).toBe(text);
  });

  it.each([
    ["two of 100 s and one of 500 s", [[100], [60, 40], [500]], 2, true],
    ["the median itself", [[100], [100], [500]], 0, false],
    ["exactly twice the median", [[100], [100], [200]], 2, false],
    ["only two customer groups", [[100], [500]], 1, false],
    ["three groups but one is empty", [[100], [0], [500]], 2, false],
  ])("outlier: %s", (_, durations, index, outlier) => {
    const groups = durations.map((seconds, i) => group(customer(`c${i}`), seconds));
    expect(isOutlierGroup(groups[index], [...groups, group(null, [9999])])).toBe(outlier);
  });

  it("takes the median of odd and even counts", () => {
    expect([medianOf([]), medianOf([3, 1, 2]), medianOf([4, 1, 3, 2])]).toEqual([0, 2, 2.5]);
  });

  it("assigns a group alone only when more than one group has a customer", () => {
    const open = group(null, [5, 6]);
    expect(groupAssignScope(open, [group(customer("a"), [1]), open]))
      .toEqual({ scope: "all", clipPaths: ["/c/undefined/0.mp4", "/c/undefined/1.mp4"] });
    expect(groupAssignScope(open, [group(customer("a"), [1]), group(customer("b"), [1]), open]).scope).toBe("group");
    expect([isDayActionLane([], true), isDayActionLane([group(customer("a"), [1])], false)]).toEqual([true, false]);
  });
});

describe("combining a copied card with the customer being edited", () => {
  const loaded = [clip("/data/imports/old/X.MP4")];
  const ana = customer("manual_1700000000000", "Ana  Lima");

  it.each([
    ["no probe result", copied(), customer("c1"), { kind: "offer-confirm" }, null],
    ["probed as the customer", copied({ customerId: "c1", customerName: "Bo" }), customer("c1"), { kind: "qr" }, "combine"],
    ["probed as another customer", copied({ customerId: "c2", customerName: "Cy" }), customer("c1"),
      { kind: "mismatch", probedName: "Cy" }, null],
    ["probed as another customer without a name", copied({ customerId: "c2" }), customer("c1"),
      { kind: "mismatch", probedName: "another customer" }, null],
    ["a hand-entered customer of the same name", copied({ customerId: "c7", customerName: "ana lima" }), ana,
      { kind: "name-match", probed: { id: "c7", name: "ana lima" } }, "combine"],
    ["a manifest customer of the same name", copied({ customerId: "c7", customerName: "ana lima" }),
      customer("c8", "Ana Lima"), { kind: "mismatch", probedName: "ana lima" }, null],
    ["a matching card still copying", copied({
      customerId: "c1", status: "copying",
      videos: [clip("/media/op/CARD/A.MP4", { original_path: "/media/op/CARD/A.MP4" })],
    }), customer("c1"), { kind: "pending-copy" }, "pending"],
    ["an unprobed card still copying", copied({ localDir: undefined }), customer("c1"), { kind: "none" }, null],
    ["a card already combined", copied({ customerId: "c1", combinedAt: "2026-06-01T10:00:00Z" }), customer("c1"),
      { kind: "qr" }, null],
    ["an opened card", copied({ customerId: "c1", status: "opened" }), customer("c1"), { kind: "qr" }, null],
  ] as const)("%s", (_, card, who, decision, hint) => {
    expect(cardCombineDecision(card, who, loaded, [])).toEqual(decision);
    expect(cardActionHint(card, who, loaded, [])).toBe(hint);
  });

  it("offers nothing without a customer, without loaded clips, or when the card is loaded already", () => {
    const card = copied({ customerId: "c1" });
    expect(cardCombineDecision(card, null, loaded, []).kind).toBe("none");
    expect(cardCombineDecision(card, customer("c1"), [], []).kind).toBe("none");
    expect(cardCombineDecision(card, customer("c1"), card.videos!, []).kind).toBe("none");
  });

  it("counts a card loaded only when all its clips and photos are", () => {
    const card = copied({ photos: ["/data/imports/card/P.JPG"] });
    expect(isCardLoaded(card, card.videos!, [])).toBe(false);
    expect(isCardLoaded(card, card.videos!, ["/data/imports/card/P.JPG"])).toBe(true);
    expect(isCardLoaded(row(), [], [])).toBe(false);
  });
});

describe("rows, runs and copies", () => {
  it("drops on re-appearance only rows that no copy is working on", () => {
    const rows = {
      "/m/ready": row({ status: "ready" }), "/m/copying": row({ status: "copying" }),
      "/m/backup": row({ status: "backing_up" }), "/m/stayed": row({ status: "failed" }),
    };
    expect(reappearedDriveRows(rows, ["/m/stayed"], ["/m/ready", "/m/copying", "/m/backup", "/m/stayed", "/m/new"]))
      .toEqual(["/m/ready", "/m/backup"]);
  });

  it("keeps the operator's edits over a fresh scan, but not unset ones", () => {
    const older = clip("/a", { trim_in: 0, included: false, face_score: 0.4, customer: customer("c1"), duration: 10 });
    const fresh = clip("/a", { trim_in: 3, duration: 12, thumbnail_path: "/t.jpg", video_type: "skydive" });
    expect(mergeOperatorEdits(older, fresh)).toEqual({
      path: "/a", trim_in: 0, included: false, face_score: 0.4, customer: customer("c1"), duration: 12,
      thumbnail_path: "/t.jpg", video_type: "skydive",
    });
  });

  it("points a clip at its copy and keeps where it came from", () => {
    const file = {
      source_path: "/card/A.MP4", path: "/data/x/A.MP4", filename: "A.MP4", source_size_bytes: 5,
      size_bytes: 0, verified: true, mtime_preserved: true,
    };
    expect(relinkClipToCopy(clip("/card/A.MP4", { size_bytes: 5 }), file, "/data/x")).toEqual({
      path: "/data/x/A.MP4", original_path: "/card/A.MP4", safe_copy_dir: "/data/x", safe_copy_verified: true, size_bytes: 5,
    });
  });

  it("names runs and their records", () => {
    expect(newIngestToken("/media/op/CARD", 1700000000000)).toMatch(/^\/media\/op\/CARD@1700000000000_[0-9a-z]{6}$/);
    expect([completedIngestKey("/m/C", "tok"), completedIngestKey("/m/C")]).toEqual(["/m/C::tok", "/m/C::notoken"]);
  });

  it.each([
    ["Cannot resolve drive path /media/x", true],
    ["Volume NOT MOUNTED", true],
    [new Error("open: No such file or directory"), true],
    ["Could not find disk: disk4s1", true],
    ["Eject failed: target is busy", false],
  ])("eject error %s means the card is gone: %s", (error, gone) => {
    expect(isEjectGoneError(error)).toBe(gone);
  });

  it("finds the card whose format a read-back of the copies is for", () => {
    const formatting = (path: string) => row({ drivePath: path, status: "formatting" });
    const two = { "/media/op/A": formatting("/media/op/A"), "/media/op/B/": formatting("/media/op/B/") };
    const cases: [string, Record<string, CardRow>, string | null][] = [
      ["verify:/media/op/A", two, "/media/op/A"],
      ["verify:/media/op/B", two, "/media/op/B/"],
      ["verify:/real/A", two, null],
      ["verify:/real/A", { "/media/op/A": formatting("/media/op/A"), "/media/op/B": row({ drivePath: "/media/op/B" }) }, "/media/op/A"],
      ["verify:/media/op/A", { "/media/op/A": row({ drivePath: "/media/op/A", status: "copying" }) }, null],
      ["copy:/media/op/A:1", two, null],
    ];
    for (const [jobId, rows, drive] of cases) expect(formatCheckDrive(jobId, rows), jobId).toBe(drive);
  });
});

describe("folder names and figures", () => {
  it.each([
    ["a/b:..c", "a b .c"],
    ["...", "Unmatched"],
    ["", "Unmatched"],
    ["  Ana \t Lima\n", "Ana Lima"],
    ["..hidden..", "hidden"],
    ["x\u0000y\u007fz", "x y z"],
    ["é".repeat(90), "é".repeat(80)],
  ])("sanitizeFolderLabel(%j) = %j", (text, label) => {
    expect(sanitizeFolderLabel(text)).toBe(label);
  });

  it.each([
    ["/Volumes/CARD/DCIM/100GOPRO/GX010001.MP4", "GX010001"],
    ["C:\\clips\\jump.final.mov", "jump.final"],
    ["/a/b/archive.tar.verylongext", "archive.tar.verylongext"],
    ["/a/b/", "b"],
    ["/a/.../", null],
  ])("mediaNameLabel(%j)", (path, label) => {
    expect(mediaNameLabel(path)).toBe(label);
  });

  it.each([
    [undefined, null], ["Untitled", null], ["UNTITLED 2", null], ["NO_NAME", null], ["SD-Card", null], ["usb drive", null],
    ["Removable Disk", null], ["external", null], ["GOPRO_A", "GOPRO_A"], ["Card 7", "Card 7"], ["Untitled Jump", "Untitled Jump"],
  ])("volumeNameLabel(%j)", (name, label) => {
    expect(volumeNameLabel(name)).toBe(label);
  });

  it("labels a range of media", () => {
    expect(mediaRangeLabel([])).toBeNull();
    expect(mediaRangeLabel(["/x/A.MP4", "/y/A.MOV"])).toBe("A");
    expect(mediaRangeLabel(["/x/GX010003.MP4", "/x/GX010001.MP4", "/x/", "/x/GX010002.MP4"])).toBe("GX010003-GX010002");
  });

  it.each([
    [{ sourceName: "GOPRO_A", mediaNames: Array.from({ length: 9 }, (_, i) => `/v/GOPRO_A/DCIM/GX01000${i + 1}.MP4`) },
      "Unmatched GOPRO_A GX010001-GX010009"],
    [{ sourceName: "Untitled 2", mediaNames: [], fallbackLabel: "1405" }, "Unmatched Card 1405"],
    [{ customerName: "Ana Lima", sourceName: "GOPRO_A", mediaNames: ["/v/GX1.MP4"] }, "Ana Lima"],
    [{ customerName: "   ", sourceName: "GX010001", mediaNames: ["/v/GX010001.MP4"] }, "Unmatched GX010001"],
    [{ sourceName: "NO NAME" }, "Unmatched Card"],
  ])("importFolderLabel(%o)", (input, label) => {
    expect(importFolderLabel(input)).toBe(label);
  });

  it("sorts paths folder by folder with numbers by value", () => {
    expect(naturalPathSort(["/b/clip1.mp4", "/a/clip10.mp4", "/a/Clip2.mp4", "/a/clip1.mp4", "/a10/x", "/a2/x"]))
      .toEqual(["/a/clip1.mp4", "/a/Clip2.mp4", "/a/clip10.mp4", "/a2/x", "/a10/x", "/b/clip1.mp4"]);
  });

  it.each([
    [undefined, "0 B"], [0, "0 B"], [Number.NaN, "0 B"], [512, "512 B"], [1536, "2 KB"], [5 * 1024 * 1024 + 1, "5 MB"],
    [1610612736, "1.5 GB"],
  ])("formatSize(%s) = %s", (bytes, text) => {
    expect(formatSize(bytes)).toBe(text);
  });

  it("writes speeds, and nothing for no speed", () => {
    expect([formatSpeed(0), formatSpeed(Number.POSITIVE_INFINITY), formatSpeed(undefined), formatSpeed(2048)])
      .toEqual(["", "", "", "2 KB/s"]);
  });

  it.each([
    [0, 1, "Stills card — 1 photo"], [0, 0, "Stills card — 0 photos"], [2, 0, "2 videos"], [1, 3, "1 video + 3 photos"],
  ])("cardMediaSummary of %i videos and %i photos", (videos, photos, text) => {
    expect(cardMediaSummary({ video_count: videos, photo_count: photos } as RemovableDrive)).toBe(text);
  });

  it("stamps the local clock as HHMM", () => {
    expect(clockStamp(new Date(2026, 5, 1, 9, 5))).toBe("0905");
  });
});
