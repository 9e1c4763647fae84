import { describe, expect, it } from "vitest";
import { faceGuidedTrim, middleTrim, startOrMiddleTrim } from "./background_trims";

const near = (trim: { trimIn: number; trimOut: number; selectedDuration: number }) => [
  Number(trim.trimIn.toFixed(6)),
  Number(trim.trimOut.toFixed(6)),
  Number(trim.selectedDuration.toFixed(6)),
];

describe("faceGuidedTrim", () => {
  it.each([
    ["a short face widened by the pad", 60, { pad: 5, noFaceFallback: "middle" as const }, 20, 25, undefined, [15, 30, 15]],
    ["a long face cut at its highlight", 120, { pad: 5 }, 10, 100, 40, [40, 70, 30]],
    ["a long face without a highlight starts at the face", 120, { pad: 5 }, 10, 100, undefined, [10, 40, 30]],
    ["no face takes the middle", 20, { pad: 5, noFaceFallback: "middle" as const }, undefined, undefined, undefined, [7.5, 12.5, 5]],
    ["no face with start takes the start after the edge", 20, { pad: 5, noFaceFallback: "start" as const }, undefined, undefined, undefined, [1, 6, 5]],
    ["a clip too short for the edge guard", 2, { pad: 5, noFaceFallback: "middle" as const }, undefined, undefined, undefined, [0, 2, 2]],
    ["a glimpse grows to the least length", 10, { pad: 0 }, 4, 4.2, undefined, [2.6, 5.6, 3]],
    ["a face ending before it starts counts as none", 20, { pad: 5 }, 12, 8, undefined, [7.5, 12.5, 5]],
    ["a highlight past the clip stays inside it", 60, { pad: 0 }, 0, 58, 50, [29, 59, 30]],
    ["a negative length is an empty clip", -4, { pad: 5 }, 1, 2, undefined, [0, 0, 0]],
  ])("%s", (_name, length, options, fs, fe, h, expected) => {
    expect(near(faceGuidedTrim(length, options, fs, fe, h))).toEqual(expected);
  });
});

describe("middle and start trims", () => {
  it.each([
    ["middle of a long clip", middleTrim(20, 5), [7.5, 12.5, 5]],
    ["wanted longer than the clip", middleTrim(3, 10), [0, 3, 3]],
    ["wanted read as whole seconds", middleTrim(20, 4.6), [7.5, 12.5, 5]],
    ["wanted above 30 is 30", middleTrim(100, 45), [35, 65, 30]],
    ["wanted that is not a number is 5", middleTrim(20, "soon"), [7.5, 12.5, 5]],
    ["start", startOrMiddleTrim(20, 5, "start"), [0, 5, 5]],
    ["middle by default", startOrMiddleTrim(20, 5), [7.5, 12.5, 5]],
  ])("%s", (_name, trim, expected) => {
    expect(near(trim)).toEqual(expected);
  });
});
