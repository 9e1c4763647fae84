// Where the drop lands in a cut kept as it is.
import { describe, expect, it } from "vitest";
import type { ImportedClip } from "../workflow/imported_clip";
import { keptCutAlignment } from "./kept_cut";
import { clip, customer } from "./testing/edit_fixtures";

const TRACK = { drop_time: 45 };
const talk = clip("talk", { customer: customer("c1"), video_type: "interview", trim_in: 0, trim_out: 10, order: 0 });
const jump = (fields: Partial<ImportedClip>) =>
  clip("jump", { customer: customer("c1"), video_type: "skydive", duration: 60, exit_time: 20, order: 1, ...fields });

describe("a kept cut's music", () => {
  it.each([
    ["the exit inside the kept trims", { trim_in: 17, trim_out: 50 }, 13],
    ["the exit trimmed away at the front lands on the jump's start", { trim_in: 25, trim_out: 50 }, 10],
    ["the exit trimmed away at the back lands on the jump's end", { trim_in: 5, trim_out: 15 }, 20],
    ["a jump without a found exit lands on its start", { trim_in: 5, trim_out: 15, exit_time: undefined }, 10],
    ["a jump no cut has trimmed plays whole", { trim_in: undefined, trim_out: undefined }, 30],
  ])("%s", (_name, fields, dropLandsAt) => {
    const kept = keptCutAlignment([talk, jump(fields), clip("other", { customer: customer("c2"), video_type: "skydive" })],
      "c1", TRACK, null)!;
    expect(kept.musicSync.drop_lands_at).toBe(dropLandsAt);
    expect(kept.musicSync.music_start_offset).toBe(45 - dropLandsAt);
    expect(kept.summary).toMatchObject({ drop_lands_at: dropLandsAt, clip_count: 2, freefall_clip_count: 1 });
  });

  it("keeps the intercut its last cut chose", () => {
    const hc = jump({ path: "/cards/hc.mp4", camera_source: "handcam", trim_in: 10, trim_out: 40 });
    const oc = clip("oc", { customer: customer("c1"), video_type: "skydive", camera_source: "outside", trim_in: 0, trim_out: 30, order: 2 });
    const previous = {
      pre_exit_duration: 4,
      intercut_slices: [
        { source: "outside", path: oc.path, trim_in: 0, trim_out: 9 }, { source: "handcam", path: hc.path, trim_in: 19, trim_out: 30 },
      ],
    };
    const kept = keptCutAlignment([talk, hc, oc], "c1", TRACK, previous)!;
    expect(kept.musicSync).toMatchObject({ drop_lands_at: 14, total_duration: 30 });
    expect(kept.summary.intercut_slices).toHaveLength(2);
  });

  it("has nothing to line up without a jump clip", () => {
    expect(keptCutAlignment([talk], "c1", TRACK, null)).toBeNull();
  });
});
