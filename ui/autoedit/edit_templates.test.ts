import { describe, expect, it } from "vitest";
import {
  BUILT_IN_TEMPLATES, defaultTemplateForMode, endingStyleForTemplate, normalizeFilmingMode, resolveEditTemplate,
  templateDirectiveWarnings, type EditTemplate,
} from "./edit_templates";

const byId = (id: string) => BUILT_IN_TEMPLATES.find((template) => template.id === id)!;

describe("template choice", () => {
  it.each([
    ["pelda", "handcam", "pelda-handicam"],
    ["pelda", "combi", "combi-default"],
    ["pelda-handicam", "handcam", "pelda-handicam"],
    ["haldvik", "combi", "haldvik-combi"],
    ["haldvik-combi", "handcam", "handicam-default"],
    ["two-song-slomo", "combi", "two-song-slomo"],
    ["two-song-slomo", "outside", "outside-default"],
    ["handicam-default", "outside", "outside-default"],
    ["combi-default", "combi", "combi-default"],
    ["no-such-preset", "outside", "outside-default"],
    [null, "combi", "combi-default"],
    ["", "handcam", "handicam-default"],
    [null, "sideways", "handicam-default"],
  ])("preset %s for %s gives %s", (preset, mode, expected) => {
    expect(resolveEditTemplate(preset, mode).id).toBe(expected);
  });

  it.each([
    ["handcam", "handicam-default"], ["outside", "outside-default"], ["combi", "combi-default"],
    ["", "handicam-default"], [undefined, "handicam-default"], ["Outside", "handicam-default"],
  ])("the default for mode %s is %s", (mode, expected) => {
    expect(defaultTemplateForMode(mode).id).toBe(expected);
  });

  it.each([["handcam", "handcam"], ["combi", "combi"], ["tandem", null], [3, null], [null, null]])(
    "filming mode %s normalizes to %s", (value, expected) => {
      expect(normalizeFilmingMode(value)).toBe(expected);
    });

  it("every built-in template serves its own mode and only combi-default intercuts", () => {
    expect(BUILT_IN_TEMPLATES.map((t) => [t.id, t.mode, t.intercut === true, t.segments.length])).toEqual([
      ["handicam-default", "handcam", false, 6],
      ["outside-default", "outside", false, 6],
      ["combi-default", "combi", true, 8],
      ["pelda-handicam", "handcam", false, 12],
      ["haldvik-combi", "combi", false, 11],
      ["two-song-slomo", "combi", false, 8],
    ]);
    const haldvikSkydives = byId("haldvik-combi").segments.filter((s) => s.slot === "skydive");
    expect(haldvikSkydives.map((s) => s.music)).toEqual(["new_song_on_exit", "new_song_on_exit"]);
  });
});

describe("ending style", () => {
  it.each([
    ["haldvik-combi", "fade_black_music_swell"],
    ["two-song-slomo", "fade_black"],
    ["pelda-handicam", "fade_black"],
    ["handicam-default", "fade_black"],
  ])("%s ends with %s", (id, style) => {
    expect(endingStyleForTemplate(byId(id))).toBe(style);
  });
});

describe("directive warnings", () => {
  it.each([
    ["pelda-handicam", [
      "segment 1 (interview): duration ignored — interview uses natural/detected length in Phase A",
      "segment 1 (interview): voice mute degrades to voice kept (Phase C)",
      "segment 12 (interview_end): voice mute degrades to voice kept (Phase C)",
    ]],
    ["haldvik-combi", [
      "segment 1 (intro): slot not filled by auto-edit yet — skipped (intro/outro branding is added at render time)",
    ]],
    ["handicam-default", []], ["outside-default", []], ["combi-default", []], ["two-song-slomo", []],
  ])("%s", (id, warnings) => {
    expect(templateDirectiveWarnings(byId(id))).toEqual(warnings);
  });

  it("lists every rule a segment breaks, in rule order", () => {
    const odd: EditTemplate = {
      id: "odd", name: "Odd", mode: "handcam",
      segments: [
        { slot: "outro", transition: "cut", duration: 4, count: 2, post_opening_extra: 5, music: "stinger", voice: "mute" },
        { slot: "background", transition: "cut", count: 3 },
        { slot: "canopy", transition: "cut", count: 3, duration: 12, music: "duck" },
      ],
    };
    expect(templateDirectiveWarnings(odd)).toEqual([
      "segment 1 (outro): slot not filled by auto-edit yet — skipped (intro/outro branding is added at render time)",
      "segment 1 (outro): duration ignored — outro uses natural/detected length in Phase A",
      "segment 1 (outro): count ignored — all available clips are used",
      "segment 1 (outro): post_opening_extra only applies to skydive segments",
      "segment 1 (outro): music 'stinger' degrades to the single continued music bed (Phase C)",
      "segment 1 (outro): voice mute degrades to voice kept (Phase C)",
      "segment 2 (background): count ignored — all available clips are used",
    ]);
  });
});
