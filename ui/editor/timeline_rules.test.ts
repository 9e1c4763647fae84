// The trim timeline's pure rules.
import { describe, expect, it } from "vitest";
import {
  filmstripFolderName, filmstripFrameCount, markersOfType, placeholderBars, rulerTicks, timeUnderMouse, trimRefusal,
} from "./timeline_rules";

describe("filmstrip", () => {
  it.each([[5, 8], [8.9, 8], [12.7, 12], [15, 15], [600, 15]])("a %s s clip asks for %s frames", (duration, count) => {
    expect(filmstripFrameCount(duration)).toBe(count);
  });

  it("keys the folder by a readable name and the full path", () => {
    const a = filmstripFolderName("/imports/cardA/DCIM/100GOPRO/GX010001.MP4");
    const b = filmstripFolderName("/imports/cardB/DCIM/100GOPRO/GX010001.MP4");
    expect(a).toMatch(/^GX010001_MP4_[0-9a-f]{8}$/);
    expect(a).not.toBe(b);
    expect(filmstripFolderName("/imports/cardA/DCIM/100GOPRO/GX010001.MP4")).toBe(a);
    expect(filmstripFolderName("/x/")).toMatch(/^video_[0-9a-f]{8}$/);
  });
});

describe("ruler", () => {
  const labelled = (duration: number) => rulerTicks(duration).filter((t) => t.major).map((t) => t.time);
  it("ticks a 45 s clip every 5 s, all labelled", () => {
    expect(rulerTicks(45).map((t) => t.time)).toEqual([0, 5, 10, 15, 20, 25, 30, 35, 40, 45]);
    expect(labelled(45)).toEqual([0, 5, 10, 15, 20, 25, 30, 35, 40, 45]);
  });
  it("ticks a 20 s clip every second, labelled on even seconds", () => {
    expect(rulerTicks(20)).toHaveLength(21);
    expect(labelled(20)).toEqual([0, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20]);
  });
  it.each([[120, 5], [121, 10], [600, 10], [601, 30]])("a %s s clip steps %s s", (duration, step) => {
    expect(rulerTicks(duration)[1].time).toBe(step);
  });
});

describe("placeholder", () => {
  it("lights the bars inside the trim", () => {
    const bars = placeholderBars(15, 30, 60);
    expect(bars).toHaveLength(60);
    expect(bars.map((bar, i) => (bar.highlighted ? i : -1)).filter((i) => i >= 0)).toEqual(
      Array.from({ length: 16 }, (_, k) => 15 + k));
    expect(bars[0].height).toBeCloseTo(30 + 0 + 13);
    expect(bars[3].height).toBeCloseTo(30 + 20 * Math.sin(1.5) + 9);
  });
});

describe("markers and the mouse", () => {
  it("shows EXIT and OPEN only on skydive clips", () => {
    expect(markersOfType("skydive").map((m) => m.label)).toEqual(["IN", "EXIT", "OPEN", "OUT"]);
    expect(markersOfType("interview").map((m) => m.label)).toEqual(["IN", "OUT"]);
  });
  it("limits the time under the mouse to the clip, and reads 0 from an unmeasured strip", () => {
    const strip = { left: 100, width: 400 };
    expect(timeUnderMouse(300, strip, 20)).toBe(10);
    expect(timeUnderMouse(50, strip, 20)).toBe(0);
    expect(timeUnderMouse(900, strip, 20)).toBe(20);
    expect(timeUnderMouse(300, { left: 0, width: 0 }, 20)).toBe(0);
  });
});

describe("the shortest clip", () => {
  const KEEP = "A clip keeps at least 1 s between IN and OUT.";
  it.each([
    ["OUT onto IN", { trim_in: 12, trim_out: 40 }, { trim_out: 12.1 }, `OUT not moved: the clip would be 0.1 s long. ${KEEP}`],
    ["OUT before IN", { trim_in: 12, trim_out: 40 }, { trim_out: 5 }, `OUT not moved: OUT would come before IN. ${KEEP}`],
    ["IN past OUT", { trim_in: 12, trim_out: 40 }, { trim_in: 45 }, `IN not moved: IN would come after OUT. ${KEEP}`],
    ["IN onto OUT", { trim_in: 12, trim_out: 40 }, { trim_in: 39.5 }, `IN not moved: the clip would be 0.5 s long. ${KEEP}`],
    ["both onto one point", { trim_in: 12, trim_out: 40 }, { trim_in: 20, trim_out: 20 }, `IN and OUT not moved: OUT would come before IN. ${KEEP}`],
    ["exactly a second", { trim_in: 12, trim_out: 40 }, { trim_out: 13 }, null],
    ["a short clip made longer", { trim_in: 12, trim_out: 12.2 }, { trim_out: 12.6 }, null],
    ["the exit alone", { trim_in: 12, trim_out: 12.1 }, { exit_time: 12 }, null],
  ])("%s", (_name, current, partial, refusal) => {
    expect(trimRefusal(current, partial)).toBe(refusal);
  });
});
