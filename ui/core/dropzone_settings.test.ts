import { describe, expect, it } from "vitest";
import { authStore } from "./auth_store";
import {
  backgroundClipSeconds, defaultFilmingMode, defaultTemplatePreset, dropzoneSlomoStyle, filmingModeFor,
  musicSwitchLeadClips,
} from "./dropzone_settings";

const withSettings = (dropzone: Record<string, unknown> | null) =>
  authStore.setState({ user: { email: "op@dz.test", dropzone } });

describe("dropzone settings", () => {
  it.each<[string, () => unknown, unknown, unknown]>([
    ["background seconds from text", backgroundClipSeconds, { background_clip_seconds: "12.6" }, 13],
    ["background seconds of 0", backgroundClipSeconds, { background_clip_seconds: 0 }, 1],
    ["background seconds of 99", backgroundClipSeconds, { background_clip_seconds: 99 }, 30],
    ["background seconds that are no number", backgroundClipSeconds, { background_clip_seconds: "long" }, 5],
    ["background seconds missing", backgroundClipSeconds, {}, 5],
    ["filming mode", defaultFilmingMode, { default_filming_mode: "combi" }, "combi"],
    ["filming mode with a capital", defaultFilmingMode, { default_filming_mode: "Combi" }, "handcam"],
    ["template preset", defaultTemplatePreset, { default_template_preset: "tandem-60" }, "tandem-60"],
    ["empty template preset", defaultTemplatePreset, { default_template_preset: "" }, null],
    ["lead clips", musicSwitchLeadClips, { music_switch_lead_clips: 0 }, 0],
    ["fractional lead clips", musicSwitchLeadClips, { music_switch_lead_clips: 1.5 }, null],
    ["negative lead clips", musicSwitchLeadClips, { music_switch_lead_clips: -1 }, null],
    ["slow-motion style", dropzoneSlomoStyle, { slomo_style: "inline_repeat" }, "inline_repeat"],
    ["unknown slow-motion style", dropzoneSlomoStyle, { slomo_style: 2 }, null],
  ])("%s", (_, accessor, dropzone, expected) => {
    withSettings(dropzone as Record<string, unknown>);
    expect(accessor()).toBe(expected);
  });

  it("reads the settings of whoever is signed in now", () => {
    withSettings({ default_filming_mode: "outside" });
    expect(filmingModeFor("c1", { c2: "combi" })).toBe("outside");
    expect(filmingModeFor("c2", { c2: "combi" })).toBe("combi");
    withSettings(null);
    expect(filmingModeFor("c1", {})).toBe("handcam");
  });
});
