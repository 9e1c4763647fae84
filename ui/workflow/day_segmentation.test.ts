import { describe, expect, it } from "vitest";
import type { Customer } from "../core/backend_records";
import type { ImportedClip } from "./imported_clip";
import { parseGoProFileName, segmentDayImport } from "./day_segmentation";

const customer = (id: string): Customer => ({ id, name: id, email: "", jump_date: "", qr_code: `QR-${id}`, video_status: "" });
const found = (code: string) => ({
  found: true, qr_code: code, customer_id: null, frame_time: 1, confidence: 1, frames_scanned: 2, scan_status: "",
});

/** A card's clip: its name, its minute of filming, and the QR customer it shows (null: code read, no match). */
function clip(filename: string, minute: number | string, qrCustomer?: string | null): ImportedClip {
  const createdAt = typeof minute === "number" ? `2026-06-01T10:${String(minute).padStart(2, "0")}:00` : minute;
  const record: ImportedClip = { path: `/imports/card/${filename}`, filename, created_at: createdAt };
  if (qrCustomer === undefined) return record;
  return qrCustomer === null
    ? { ...record, qr_result: found("QR-unknown"), customer_error: "Customer not found" }
    : { ...record, qr_result: found(`QR-${qrCustomer}`), customer: customer(qrCustomer) };
}
const names = (clips: ImportedClip[]) => clips.map((item) => item.filename);

describe("camera file names", () => {
  it.each([
    ["GX010045.MP4", { chapter: 1, fileNumber: 45 }],
    ["gh020045.mp4", { chapter: 2, fileNumber: 45 }],
    ["GX010046.LRV", { chapter: 1, fileNumber: 46 }],
    ["GP010045.MP4", null], ["GX01004.MP4", null], ["GX010045", null], ["IMG_0045.MOV", null],
  ])("%s", (name, order) => {
    expect(parseGoProFileName(name)).toEqual(order);
  });
});

describe("day segmentation", () => {
  it("cuts a card of three customers in filming order, leaving unmatched QR runs unassigned", () => {
    // Given out of filming order: the segmentation orders by time stamp.
    const card = [
      clip("B.MP4", 4), clip("A.MP4", 1), clip("QRx.MP4", 2, "x"), clip("C.MP4", 5), clip("QRy.MP4", 10, "y"),
      clip("D.MP4", 11), clip("QRz.MP4", 20, "z"), clip("F.MP4", 21), clip("QRbad.MP4", 30, null), clip("E.MP4", 31),
    ];
    const result = segmentDayImport(card);
    expect(names(result.unassigned)).toEqual(["A.MP4", "QRbad.MP4", "E.MP4"]);
    expect(result.segments.map((segment) => [segment.customer.id, names(segment.clips)])).toEqual([
      ["x", ["QRx.MP4", "B.MP4", "C.MP4"]], ["y", ["QRy.MP4", "D.MP4"]], ["z", ["QRz.MP4", "F.MP4"]],
    ]);
    expect(result).toMatchObject({ unresolvedQrClipCount: 1, usedScanOrderFallback: false, usedScanOrderDespiteParseableStamps: false });
  });

  it("gives a customer filmed twice one segment holding both runs", () => {
    const result = segmentDayImport([clip("1", 1, "x"), clip("2", 2), clip("3", 3, "y"), clip("4", 4, "x"), clip("5", 5)]);
    expect(result.segments.map((segment) => [segment.customer.id, names(segment.clips)]))
      .toEqual([["x", ["1", "2", "4", "5"]], ["y", ["3"]]]);
  });

  it("orders chapters of one recording by file number, then chapter, when stamps do not parse", () => {
    const result = segmentDayImport([
      clip("GX010046.MP4", "", "y"), clip("GX020045.MP4", ""), clip("GX010045.MP4", "", "x"), clip("notes.MP4", ""),
    ]);
    expect(result.usedScanOrderFallback).toBe(true);
    expect(result.usedScanOrderDespiteParseableStamps).toBe(false);
    expect(result.segments.map((segment) => names(segment.clips)))
      .toEqual([["GX010045.MP4", "GX020045.MP4"], ["GX010046.MP4", "notes.MP4"]]);
  });

  it.each([
    ["a camera-named clip dated a year early", [
      clip("GX010045.MP4", 1, "x"), clip("GX010046.MP4", "2025-06-01T10:02:00"), clip("GX010047.MP4", 3, "y"), clip("GX010048.MP4", 4),
    ], true, [["GX010045.MP4", "GX010046.MP4"], ["GX010047.MP4", "GX010048.MP4"]]],
    ["a clip a year off the median among plain names", [
      clip("a.MP4", 1, "x"), clip("b.MP4", "2025-06-01T10:02:00"), clip("c.MP4", 3, "y"), clip("d.MP4", 4),
    ], true, [["a.MP4", "b.MP4"], ["c.MP4", "d.MP4"]]],
    ["camera files whose stamps follow their numbers", [
      clip("GX010047.MP4", 3, "y"), clip("GX010045.MP4", 1, "x"), clip("GX010046.MP4", 2),
    ], false, [["GX010045.MP4", "GX010046.MP4"], ["GX010047.MP4"]]],
  ])("%s", (_, card, inconsistent, segments) => {
    const result = segmentDayImport(card);
    expect(result.usedScanOrderDespiteParseableStamps).toBe(inconsistent);
    expect(result.usedScanOrderFallback).toBe(inconsistent);
    expect(result.segments.map((segment) => names(segment.clips))).toEqual(segments);
  });

  it("keeps clips of equal stamps in their given order and handles an empty card", () => {
    const result = segmentDayImport([clip("2", 5, "x"), clip("1", 5), clip("0", 5)]);
    expect(names(result.segments[0].clips)).toEqual(["2", "1", "0"]);
    expect(segmentDayImport([])).toEqual({
      unassigned: [], segments: [], unresolvedQrClipCount: 0, usedScanOrderFallback: false, usedScanOrderDespiteParseableStamps: false,
    });
  });
});
