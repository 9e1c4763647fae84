import { describe, expect, it } from "vitest";
import type { ClipRole, FilmingMode, ImportedClip } from "../workflow/imported_clip";
import { AutoEditLog } from "./auto_edit_log";
import { cameraPools } from "./camera_pools";
import { poolRoles } from "./clip_roles";
import { defaultTemplateForMode, resolveEditTemplate, type EditTemplate } from "./edit_templates";
import { pickRoleClips, roleSegments } from "./role_clips";
import { planSkydiveSegments } from "./skydive_plans";
import { clip, TRACK } from "./testing/edit_fixtures";

function roles(template: EditTemplate, mode: FilmingMode, clips: ImportedClip[]) {
  const log = new AutoEditLog();
  const pools = cameraPools(clips, mode);
  const rolesOf = poolRoles(pools, mode, log);
  const { plans, used } = planSkydiveSegments({ template, mode, pools, rolesOf, log }, TRACK);
  const picked = pickRoleClips({ template, segments: roleSegments(template), mode, pools, rolesOf, plans, used, log });
  const name = (c: ImportedClip | null) => c?.filename?.replace(".mp4", "") ?? null;
  return {
    opening: name(picked.opening), landing: name(picked.landing), closing: name(picked.closing),
    landingInterview: name(picked.landingInterview), trailing: picked.trailing.map(name), setAside: picked.setAside.map(name),
    lines: log.texts(),
  };
}
/** "name:type:duration:source" words, ordered as written. */
const clips = (spec: string): ImportedClip[] => spec.split(" ").map((word, order) => {
  const [name, type, duration, source] = word.split(":");
  return clip(name, {
    order, ...(type ? { video_type: type as ClipRole } : {}), ...(duration ? { duration: Number(duration) } : {}),
    ...(source ? { camera_source: source === "h" ? "handcam" : "outside" } : {}),
    ...(type === "skydive" ? { exit_time: 10, deploy_time: 50 } : {}),
  });
});
const handcamDefault = defaultTemplateForMode("handcam");

describe("closing interview", () => {
  it("a long handcam landing with nobody to close plays in full as the closing clip", () => {
    expect(roles(handcamDefault, "handcam", clips("a:interview j:skydive:70 l:landing:40"))).toMatchObject({
      opening: "a", landing: null, closing: "l",
      lines: ["handcam: landing clip l.mp4 runs 40s with no separate closing interview — treating it as landing+interview: plays in full as the closing clip"],
    });
  });

  it("a short landing stays the landing", () => {
    expect(roles(handcamDefault, "handcam", clips("j:skydive:70 l:landing:30"))).toMatchObject({ landing: "l", closing: null, lines: [] });
  });

  it("short interviews between the landing and the closing interview lead into it; earlier ones do not", () => {
    const result = roles(handcamDefault, "handcam", clips("a:interview j:skydive:70 x:interview l:landing t1:interview t2:interview f:interview"));
    expect(result).toMatchObject({ opening: "a", landing: "l", closing: "f", trailing: ["t1", "t2"] });
  });

  it("a closing interview that is already the landing is replaced by the other card's", () => {
    // The handcam card's only clip after its jump is both the any-pool landing and its closing interview.
    const template: EditTemplate = {
      id: "test", name: "test", mode: "combi",
      segments: [
        { slot: "skydive", source: "handcam", transition: "cut" }, { slot: "skydive", source: "outside", transition: "cut" },
        { slot: "landing", transition: "cut" }, { slot: "interview_end", source: "handcam", transition: "cut" },
      ],
    };
    const result = roles(template, "combi", clips("hj:skydive:90:h hx::20:h").concat(clips("oj:skydive:90:o oy::20:o")));
    expect(result).toMatchObject({ landing: "hx", closing: "oy" });
    expect(result.lines).toContain("combi: closing interview resolved to the same clip as the landing — using oy.mp4 instead");
  });
});

describe("landing and interview at the end", () => {
  const haldvik = resolveEditTemplate("haldvik", "combi");

  it("takes the outside card's landing talk", () => {
    const result = roles(haldvik, "combi", clips("o1:interview:20:o oj:skydive:90:o ol:landing_interview:40:o hj:skydive:90:h"));
    expect(result).toMatchObject({ opening: "o1", landingInterview: "ol" });
  });

  it("falls back to the other camera's post-jump talk and says so", () => {
    const result = roles(haldvik, "combi", clips("o1:interview:20:o oj:skydive:90:o hj:skydive:90:h hl:landing:30:h"));
    expect(result.landingInterview).toBe("hl");
    expect(result.lines).toContain("combi: no landing+interview footage in the outside pool — using handcam (hl.mp4)");
  });

  it("ends on the prior segment when no clip is left after the jump", () => {
    const result = roles(haldvik, "combi", clips("o1:interview:20:o oj:skydive:90:o hj:skydive:90:h"));
    expect(result.landingInterview).toBeNull();
    expect(result.lines).toContain("combi: landing_interview segment found no post-jump clip — the edit ends on the prior segment");
  });
});

describe("two-camera roles the template has no place for", () => {
  it("the handcam card's own interview and landing are set aside", () => {
    const result = roles(resolveEditTemplate(null, "combi"), "combi",
      clips("o1:interview:20:o oj:skydive:90:o ol:landing:30:o of:interview:20:o h1:interview:20:h hj:skydive:90:h hl:landing:20:h"));
    expect(result).toMatchObject({ opening: "o1", landing: "ol", closing: "of", setAside: ["h1", "hl"] });
    expect(result.lines).toEqual([
      "combi: handcam interview not used by the template — excluded at full length",
      "combi: handcam landing not used by the template — excluded at full length",
    ]);
  });
});
