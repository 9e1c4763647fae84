import { describe, expect, it } from "vitest";
import type { ClipRole, ImportedClip } from "../workflow/imported_clip";
import { AutoEditLog } from "./auto_edit_log";
import { cameraPools } from "./camera_pools";
import { assignClipRoles, poolRoles, type ClipRoles } from "./clip_roles";
import { clip } from "./testing/edit_fixtures";

const typed = (spec: string): ImportedClip[] =>
  spec.split(" ").map((word, order) => {
    const [name, type, duration] = word.split(":");
    return clip(name, { order, ...(type ? { video_type: type as ClipRole } : {}), ...(duration ? { duration: Number(duration) } : {}) });
  });
const names = (roles: ClipRoles) => ({
  interview: roles.interview?.filename ?? null, landing: roles.landing?.filename ?? null,
  finalInterview: roles.finalInterview?.filename ?? null, skydive: roles.skydiveClips.map((c) => c.filename).join(","),
});

describe("assignClipRoles", () => {
  it.each([
    // No typed jump: the untyped clips in order are interview, jump candidates, landing, closing.
    ["four untyped clips", "a b c d", { interview: "a.mp4", landing: "c.mp4", finalInterview: "d.mp4", skydive: "b.mp4" }],
    ["three untyped clips", "a b c", { interview: "a.mp4", landing: "c.mp4", finalInterview: null, skydive: "b.mp4" }],
    ["two clips, the second long", "a b::75", { interview: "a.mp4", landing: null, finalInterview: null, skydive: "b.mp4" }],
    ["two clips, the second short", "a b::60", { interview: "a.mp4", landing: "b.mp4", finalInterview: null, skydive: "" }],
    ["backgrounds never take a role", "a:background b c:canopy", { interview: null, landing: null, finalInterview: null, skydive: "b.mp4" }],
    // A typed jump: roles come from the clips around it, backgrounds aside.
    ["typed landing and interview", "i:interview bg:background j:skydive l:landing f:interview",
      { interview: "i.mp4", landing: "l.mp4", finalInterview: "f.mp4", skydive: "j.mp4" }],
    ["untyped clips after the jump", "j:skydive x y z", { interview: null, landing: "y.mp4", finalInterview: "z.mp4", skydive: "j.mp4" }],
    ["an interview second-to-last is no landing", "j:skydive x f:interview y",
      { interview: null, landing: null, finalInterview: "f.mp4", skydive: "j.mp4" }],
    ["one clip after the jump closes", "a j:skydive k:skydive x", { interview: "a.mp4", landing: null, finalInterview: "x.mp4", skydive: "j.mp4,k.mp4" }],
  ])("%s", (_name, spec, expected) => {
    expect(names(assignClipRoles(typed(spec)))).toEqual(expected);
  });

  it("orders by the clips' order and ignores excluded clips", () => {
    const [a, j, l] = typed("a j:skydive l:landing");
    const roles = assignClipRoles([{ ...l, order: 0 }, { ...a, order: 2 }, j, { ...clip("gone"), included: false, order: 3 }]);
    expect(names(roles)).toEqual({ interview: "l.mp4", landing: null, finalInterview: "a.mp4", skydive: "j.mp4" });
  });
});

describe("roles of the all-cameras pool in a two-camera edit", () => {
  it("takes each role from a camera's own card, outside first", () => {
    const outside = typed("o1:interview o2:skydive o3:landing").map((c) => ({ ...c, camera_source: "outside" as const }));
    const handcam = typed("h1:interview h2:skydive h3:landing h4:interview").map((c) => ({ ...c, camera_source: "handcam" as const }));
    const log = new AutoEditLog();
    const rolesOf = poolRoles(cameraPools([...handcam, ...outside], "combi"), "combi", log);
    expect(names(rolesOf("all"))).toEqual({ interview: "o1.mp4", landing: "o3.mp4", finalInterview: "h4.mp4", skydive: "h2.mp4,o2.mp4" });
    expect(log.texts()).toEqual([
      "combi: 'any'-pool interview resolved per-pool from the outside card (o1.mp4)",
      "combi: 'any'-pool landing resolved per-pool from the outside card (o3.mp4)",
    ]);
    expect(rolesOf("all")).toBe(rolesOf("all"));
  });
});
