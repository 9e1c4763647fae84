import { describe, expect, it } from "vitest";
import type { ImportedClip } from "../workflow/imported_clip";
import { defaultMarkersForType, isBrandingClip, isTelemetryDetectedJump, isValidEmail, pickEditorClip } from "./clip_helpers";

const clip = (path: string, changes: Partial<ImportedClip> = {}): ImportedClip => ({ path, ...changes });

describe("pickEditorClip", () => {
  it.each<[string, ImportedClip[], string | undefined]>([
    ["the first included jump by order", [
      clip("/a.mp4", { order: 2, video_type: "skydive" }), clip("/b.mp4", { order: 1, video_type: "interview" }),
      clip("/c.mp4", { order: 0, video_type: "skydive", included: false }), clip("/d.mp4", { video_type: "skydive" }),
    ], "/d.mp4"],
    ["the first included clip when none is a jump", [
      clip("/a.mp4", { order: 1 }), clip("/b.mp4", { order: 0, included: false }), clip("/c.mp4", { order: 2 }),
    ], "/a.mp4"],
    ["an excluded own clip before included branding", [
      clip("/intros/intro_00ff.mp4", { video_type: "intro" }), clip("/x/dz_outro.mp4"),
      clip("/b.mp4", { included: false, order: 3 }), clip("/c.mp4", { included: false, order: 1 }),
    ], "/c.mp4"],
    ["branding when that is all there is", [clip("/intros/intro_1.mp4", { included: false }), clip("/x/DZ_INTRO.mov")], "/x/DZ_INTRO.mov"],
    ["nothing from nothing", [], undefined],
  ])("%s", (_, clips, path) => {
    expect(pickEditorClip(clips)?.path).toBe(path);
  });

  it("tells branding clips by role, name or folder, in any case", () => {
    expect([
      clip("/a.mp4", { video_type: "outro" }), clip("/cache/Outros/OUTRO_ab.mp4"), clip("/d/Dz_Intro.MP4"),
      clip("/d/dz_intro_2.mp4"), clip("/d/intro_1.mp4"),
    ].map(isBrandingClip)).toEqual([true, true, true, false, false]);
  });
});

describe("clip rules", () => {
  it("gives a jump clip exit and opening markers", () => {
    expect(defaultMarkersForType(40, "skydive")).toEqual({ trim_in: 0, trim_out: 40, exit_time: 4, deploy_time: 24 });
    expect(defaultMarkersForType(40, "landing")).toEqual({ trim_in: 0, trim_out: 40 });
  });

  it("counts a jump as telemetry-detected only when included, typed and with an exit", () => {
    expect([
      clip("/a", { video_type: "skydive", detected_exit_time: 0 }),
      clip("/b", { video_type: "skydive", detected_exit_time: 3, included: false }),
      clip("/c", { video_type: "skydive" }),
      clip("/d", { video_type: "canopy", detected_exit_time: 3 }),
    ].map(isTelemetryDetectedJump)).toEqual([true, false, false, false]);
  });

  it.each([["a@b.co", true], ["a@b", false], ["", false], ["a b@c.de", false], [undefined, false]])(
    "e-mail %j valid: %s", (text, valid) => {
      expect(isValidEmail(text)).toBe(valid);
    });
});
