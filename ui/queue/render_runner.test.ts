// The render runner against the fake core, with fake timers: items render one
// after the other through every completion stage, the core's busy slot, its
// foreign renders and failures, cancels before and after the render itself
// finished, and the stall watchdog.
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { useAppStore } from "../core/app_store";
import type { Customer, MusicTrack } from "../core/backend_records";
import { deferred, FAKE_APP_DATA, fakeBackend } from "../core/testing/fake_backend";
import { REEL_POLL_MS, reelStageText, STAGE_POSTERS, STAGE_REEL, stageTools } from "./completion_stages";
import {
  BUSY_RETRY_MS, NEXT_AFTER_CANCEL_MS, PROGRESS_POLL_MS, resetRenderRunner, stalledText, stallLimitMs,
} from "./render_runner";
import type { RenderClip, RenderQueueItem } from "./render_queue_item";

const app = () => useAppStore.getState();
const itemOf = (id: string) => app().renderQueue.find((item) => item.id === id)!;
const RENDERS = `${FAKE_APP_DATA}/renders`;

const clip = (name: string, more: Partial<RenderClip> = {}): RenderClip => ({
  path: `/clips/${name}.mp4`, filename: `${name}.mp4`, trim_in: 0, trim_out: 10, duration: 60, included: true,
  order: 0, ...more,
});
const JUMP = clip("jump", { video_type: "skydive", trim_in: 10, trim_out: 40, exit_time: 14, face_center_x: 0.4 });
const ANN: Customer = {
  id: "c1", name: "Ann", email: "ann@dz.test", jump_date: "2026-06-01", qr_code: "", video_status: "pending",
  dropzone_name: "Sky DZ",
};
const TRACK: MusicTrack = {
  id: "t1", name: "Lift", file_url: "/music/lift.mp3", duration: 120, intro_end: 4, buildup_start: 8, drop_time: 20,
  outro_start: 100,
};

function queued(id: string, more: Partial<RenderQueueItem> = {}): RenderQueueItem {
  return {
    id, source_clips: [JUMP], clips: [JUMP], duck_intro: false, filming_mode: "handcam", canopy_start_secs: null,
    canopy_end_secs: null, ending_style: "fade_black", clip_transitions: [{ kind: "cut", duration_secs: 0 }],
    replay_clip_index: -1, replay_at_secs: 0, replay_slomo_secs: 0, replay_speed: 0.5, slomo_style: 0,
    output_path: `${RENDERS}/${id}.mp4`, status: "Queued", progress: 0, created_at: "2026-06-01T10:00:00.000Z",
    social_enabled: true, stills_enabled: true, ...more,
  };
}

/** Lets the fake core's answers and the runner's follow-up steps run. */
async function settle(ms = 0) {
  await vi.advanceTimersByTimeAsync(ms);
  for (let i = 0; i < 40; i += 1) await Promise.resolve();
}
const nextTick = () => settle(PROGRESS_POLL_MS);
const commands = () => fakeBackend.calls.map((call) => call.command).filter((name) => name !== "log_frontend");
// The 9:16 stage polls the core while the reel renders; the order of the work reads without those polls.
function withoutReelPolls(names: string[]): string[] {
  let inReel = false;
  return names.filter((name) => {
    if (name === "render_vertical_sequence") inReel = true;
    else if (name !== "get_render_progress") inReel = false;
    return !(inReel && name === "get_render_progress");
  });
}
const renderDuration = (seconds: number) =>
  fakeBackend.answer("get_video_metadata", (args: Record<string, unknown>) => ({ path: args.path, duration: seconds }));

let autoSend: ReturnType<typeof vi.fn>;

function start(...items: RenderQueueItem[]) {
  useAppStore.setState({ renderQueue: items, maybeAutoSendNext: autoSend });
  app().startNextRender();
}

beforeEach(() => {
  vi.useFakeTimers();
  autoSend = vi.fn();
  // The page's canvas is not here; the posters have their own test in a browser.
  vi.spyOn(stageTools, "composeDeliveryPosters").mockResolvedValue({ poster: "UExBSU4=", emailPoster: "RU1BSUw=" });
  for (const channel of ["log", "warn"] as const) vi.spyOn(console, channel).mockImplementation(() => {});
});
afterEach(() => {
  resetRenderRunner();
  vi.useRealTimers();
  vi.restoreAllMocks();
});

describe("rendering the queue", () => {
  it("two items render one after the other, each through stills, reel and posters", async () => {
    const reel = deferred<string>();
    fakeBackend.answer("render_vertical_sequence", () => reel.promise);
    start(queued("A", { customer: ANN, music_track: TRACK, music_start_offset: 12 }), queued("B"));
    await settle();
    expect(app().activeRender).toMatchObject({ id: "A", status: "Processing" });
    expect(itemOf("A").status).toBe("Processing");
    expect(fakeBackend.callsOf("render_sequence")).toEqual([{
      options: {
        clips: [JUMP], output_path: `${RENDERS}/A.mp4`, music_path: "/music/lift.mp3", music_start_offset: 12,
        quality: "Final", customer_name: "Ann", dropzone_name: "Sky DZ", jump_date: "2026-06-01",
        ending_style: "fade_black", duck_intro: false, clip_transitions: [{ kind: "cut", duration_secs: 0 }],
        replay_clip_index: -1, replay_at_secs: 0, replay_slomo_secs: 0, replay_speed: 0.5, slomo_style: 0,
      },
    }]);

    fakeBackend.setRenderProgress(40);
    await nextTick();
    expect(itemOf("A").progress).toBe(40);
    expect(app().activeRender?.progress).toBe(40);

    fakeBackend.completeRender();
    await nextTick();
    // The reel is rendering: B waits although the core's slot is free.
    expect(itemOf("A")).toMatchObject({ status: "Processing", completion_stage: STAGE_REEL });
    expect(itemOf("B").status).toBe("Queued");
    app().startNextRender();
    await settle(5 * PROGRESS_POLL_MS);
    expect(fakeBackend.callsOf("render_sequence")).toHaveLength(1);

    reel.resolve(`${RENDERS}/A_social.mp4`);
    await settle();
    expect(itemOf("A")).toMatchObject({
      status: "Complete", progress: 100, social_output_path: `${RENDERS}/A_social.mp4`,
      thumbnail_path: `${RENDERS}/A_poster.jpg`, email_thumbnail_path: `${RENDERS}/A_poster_email.jpg`,
    });
    expect(itemOf("A").completion_stage).toBeUndefined();
    expect(Date.parse(itemOf("A").completed_at!)).toBe(Date.now());
    expect(itemOf("A").imported_photos).toHaveLength(24);
    expect(itemOf("A").selected_photos).toEqual(itemOf("A").imported_photos);
    expect(autoSend).toHaveBeenCalledOnce();
    expect(withoutReelPolls(commands()).slice(0, 12)).toEqual([
      "render_sequence", "get_render_progress", "get_render_progress",
      "get_video_metadata", "extract_hero_stills", "render_vertical_sequence",
      "extract_frame", "get_video_metadata", "read_image_base64", "save_base64_image", "save_base64_image",
      "render_sequence",
    ]);
    expect(fakeBackend.callsOf("save_base64_image")).toEqual([
      { path: `${RENDERS}/A_poster.jpg`, data: "UExBSU4=" }, { path: `${RENDERS}/A_poster_email.jpg`, data: "RU1BSUw=" },
    ]);

    expect(app().activeRender?.id).toBe("B");
    fakeBackend.answer("render_vertical_sequence", (args: Record<string, unknown>) => (args.options as { output_path: string }).output_path);
    fakeBackend.completeRender();
    await nextTick();
    expect(itemOf("B")).toMatchObject({ status: "Complete", social_output_path: `${RENDERS}/B_social.mp4` });
    expect(app().activeRender).toBeNull();
    expect(autoSend).toHaveBeenCalledTimes(2);
  });

  it("a busy render slot keeps the item queued without an error and retries each second", async () => {
    fakeBackend.render = { render_id: "someone-else", progress: 30, status: "Processing", error: null };
    start(queued("A", { error: "an earlier failure" }));
    await settle();
    expect(fakeBackend.callsOf("render_sequence")).toHaveLength(1);
    expect(itemOf("A")).toMatchObject({ status: "Queued", progress: 0 });
    expect(itemOf("A").error).toBeUndefined();
    expect(app().activeRender).toBeNull();

    await settle(BUSY_RETRY_MS);
    expect(fakeBackend.callsOf("render_sequence")).toHaveLength(2);
    fakeBackend.render = { ...fakeBackend.render, status: "Complete" };
    await settle(BUSY_RETRY_MS);
    expect(fakeBackend.callsOf("render_sequence")).toHaveLength(3);
    expect(itemOf("A").status).toBe("Processing");
  });

  it("a progress answer about another render changes nothing", async () => {
    start(queued("A"));
    await settle();
    fakeBackend.render = { render_id: "someone-else", progress: 77, status: "Complete", error: null };
    await nextTick();
    await nextTick();
    expect(itemOf("A")).toMatchObject({ status: "Processing", progress: 0 });
    expect(commands()).not.toContain("extract_hero_stills");
  });

  it.each([
    ["a refusal fails the item", () => fakeBackend.fail("render_sequence", "Clip 0 input file not found: /clips/jump.mp4"),
      "Clip 0 input file not found: /clips/jump.mp4", "Failed", null],
    ["the core reports the render failed", () => setTimeout(() => fakeBackend.failRender("Render failed: -2"), 100),
      "Render failed: -2", "Failed", "B"],
    ["the core reports the render cancelled", () => setTimeout(() => fakeBackend.cancelRender(), 100),
      "Render cancellation requested", "Cancelled", "B"],
  ])("%s, and the next item is taken", async (_name, arrange, error, status, active) => {
    arrange();
    start(queued("A"), queued("B"));
    await nextTick();
    expect(itemOf("A")).toMatchObject({ status, error });
    // A refusal of every item fails each in turn; otherwise B renders now.
    expect(itemOf("B").status).toBe(active ? "Processing" : "Failed");
    expect(app().activeRender?.id ?? null).toBe(active);
  });
});

describe("the completion stages", () => {
  const renderAndComplete = async (item: RenderQueueItem) => {
    start(item);
    await settle();
    fakeBackend.completeRender();
    await nextTick();
    return itemOf(item.id);
  };

  it("a customer's own photos stay the item's photos: no stills are taken", async () => {
    const done = await renderAndComplete(queued("A", { imported_photos: ["/p/1.jpg"], selected_photos: [] }));
    expect(commands()).not.toContain("extract_hero_stills");
    expect(done).toMatchObject({ status: "Complete", imported_photos: ["/p/1.jpg"], selected_photos: [] });
  });

  it("stills and the poster frame come from the body, between the intro and the outro", async () => {
    renderDuration(33);
    const intro = clip("dz_intro", { filename: "dz_intro", video_type: "intro", trim_out: 8, duration: 8, order: -1 });
    const outro = clip("dz_outro", { filename: "dz_outro", video_type: "outro", trim_out: 5, duration: 5, order: 1 });
    const body = clip("canopy", { video_type: "canopy", trim_out: 20 });
    const done = await renderAndComplete(queued("A", { source_clips: [body], clips: [intro, body, outro] }));
    expect(fakeBackend.callsOf("extract_hero_stills")).toEqual([{
      videoPath: `${RENDERS}/A.mp4`, outputDir: `${RENDERS}/A_fallback_stills`,
      timestamps: Array.from({ length: 20 }, (_, k) => 8.5 + k),
    }]);
    // No jump clip with an exit: no reel, and the posters show 35 % into the body.
    expect(commands()).not.toContain("render_vertical_sequence");
    expect(fakeBackend.callsOf("extract_frame")).toEqual([
      { videoPath: `${RENDERS}/A.mp4`, timestamp: 15, outputPath: `${RENDERS}/A_delivery_frame.jpg` },
    ]);
    expect(done.social_output_path).toBeUndefined();
    expect(done.thumbnail_path).toBe(`${RENDERS}/A_poster.jpg`);
  });

  it("the reel: the jumps, the end of the landing after them, the face's crop and the drop on the exit", async () => {
    const landing = clip("landing", { video_type: "landing", trim_in: 2, trim_out: 22, order: 2, face_center_x: 0.7 });
    const early = clip("early-landing", { video_type: "landing", order: 0 });
    const jump2 = clip("jump2", { video_type: "skydive", trim_in: 0, trim_out: 15, order: 1 });
    const jump = { ...JUMP, order: 1 };
    await renderAndComplete(queued("A", { source_clips: [early, jump, jump2, landing], music_track: TRACK }));
    expect(fakeBackend.callsOf("render_vertical_sequence")).toEqual([{
      options: {
        clips: [
          { path: JUMP.path, trim_in: 10, trim_out: 40, video_type: "skydive", crop_center_x: 0.4 },
          { path: jump2.path, trim_in: 0, trim_out: 15, video_type: "skydive" },
          { path: landing.path, trim_in: 14, trim_out: 22, video_type: "landing", crop_center_x: 0.7 },
        ],
        output_path: `${RENDERS}/A_social.mp4`, music_path: "/music/lift.mp3",
        // The drop (20 s into the track) lands on the exit, 4 s into the reel.
        music_start_offset: 16,
      },
    }]);
    // The poster frame: a second after the exit, in the jump clip itself.
    expect(fakeBackend.callsOf("extract_frame")[0]).toEqual(
      { videoPath: JUMP.path, timestamp: 15, outputPath: `${RENDERS}/A_delivery_frame.jpg` });
  });

  it("a stage that fails is skipped; the item completes with what the others made", async () => {
    fakeBackend.fail("extract_hero_stills", "Failed to extract any photo stills");
    fakeBackend.fail("render_vertical_sequence", "Vertical sequence export failed with code: -3");
    fakeBackend.fail("extract_frame", "Frame extraction failed");
    const done = await renderAndComplete(queued("A"));
    expect(done.status).toBe("Complete");
    for (const key of ["imported_photos", "social_output_path", "thumbnail_path", "completion_stage"] as const) {
      expect(done[key]).toBeUndefined();
    }
    // The exit frame failed, so the final render was tried as well.
    expect(fakeBackend.callsOf("extract_frame").map((args) => args.videoPath)).toEqual([JUMP.path, `${RENDERS}/A.mp4`]);
    expect(console.warn).toHaveBeenCalledWith("Social reel generation failed:", "Vertical sequence export failed with code: -3");
    expect(console.warn).toHaveBeenCalledWith("Delivery thumbnail generation failed:", "Frame extraction failed");
  });

  it("the extras switched off make only the posters", async () => {
    const done = await renderAndComplete(queued("A", { social_enabled: false, stills_enabled: false }));
    expect(commands().filter((name) => name !== "get_render_progress")).toEqual([
      "render_sequence", "extract_frame", "get_video_metadata", "read_image_base64", "save_base64_image",
      "save_base64_image",
    ]);
    expect(done.email_thumbnail_path).toBe(`${RENDERS}/A_poster_email.jpg`);
  });
});

describe("cancelling", () => {
  it("a queued item is cancelled without a word to the core", async () => {
    useAppStore.setState({ renderQueue: [queued("A")] });
    app().cancelRender("A");
    await settle(NEXT_AFTER_CANCEL_MS);
    expect(itemOf("A").status).toBe("Cancelled");
    expect(fakeBackend.calls).toEqual([]);
  });

  it("the running render is cancelled in the core, and the next item starts 300 ms later", async () => {
    start(queued("A"), queued("B"));
    await settle();
    app().cancelRender("A");
    expect(itemOf("A").status).toBe("Cancelled");
    expect(app().activeRender).toBeNull();
    expect(fakeBackend.callsOf("cancel_render")).toHaveLength(1);
    await settle(NEXT_AFTER_CANCEL_MS - 1);
    expect(itemOf("B").status).toBe("Queued");
    await settle(1);
    expect(itemOf("B").status).toBe("Processing");
    expect(itemOf("A").status).toBe("Cancelled");
  });

  it("a cancel after the render finished skips the remaining stages and keeps the finished video", async () => {
    const reel = deferred<string>();
    fakeBackend.answer("render_vertical_sequence", () => reel.promise);
    start(queued("A"), queued("B"));
    await settle();
    fakeBackend.completeRender();
    await nextTick();
    expect(itemOf("A").completion_stage).toBe(STAGE_REEL);

    app().cancelRender("A");
    expect(itemOf("A").status).toBe("Processing");
    reel.resolve(`${RENDERS}/A_social.mp4`);
    await settle();
    const done = itemOf("A");
    expect(done).toMatchObject({ status: "Complete", progress: 100, social_output_path: `${RENDERS}/A_social.mp4` });
    expect(done.imported_photos).toHaveLength(24);
    expect(done.thumbnail_path).toBeUndefined();
    expect(commands()).not.toContain("cancel_render");
    expect(commands()).not.toContain("extract_frame");
    expect(done.completion_stage).not.toBe(STAGE_POSTERS);
    expect(itemOf("B").status).toBe("Processing");
  });
});

describe("the 9:16 stage", () => {
  it("shows how far the reel is when the core tells, and no stale figure once it is done", async () => {
    const reel = deferred<string>();
    fakeBackend.answer("render_vertical_sequence", () => reel.promise);
    start(queued("A"));
    await settle();
    fakeBackend.completeRender();
    await nextTick();
    expect(itemOf("A").completion_stage).toBe(STAGE_REEL);
    // Before the reel's engine call runs the core tells nothing: no figure is made up.
    await settle(2 * REEL_POLL_MS);
    expect(itemOf("A").completion_stage).toBe(STAGE_REEL);
    fakeBackend.setReelProgress(37);
    await settle(REEL_POLL_MS);
    expect(itemOf("A").completion_stage).toBe("Rendering 9:16 vertical… 37%");
    fakeBackend.setReelProgress(81.6);
    await settle(REEL_POLL_MS);
    expect(itemOf("A").completion_stage).toBe("Rendering 9:16 vertical… 82%");
    reel.resolve(`${RENDERS}/A_social.mp4`);
    await settle(3 * REEL_POLL_MS);
    expect(itemOf("A")).toMatchObject({ status: "Complete", social_output_path: `${RENDERS}/A_social.mp4` });
    expect(itemOf("A").completion_stage).toBeUndefined();
  });

  it.each([[null, STAGE_REEL], [undefined, STAGE_REEL], [Number.NaN, STAGE_REEL], [0, `${STAGE_REEL} 0%`], [99.5, `${STAGE_REEL} 100%`]])(
    "words a reel at %s as %s", (percent, text) => {
      expect(reelStageText(percent)).toBe(text);
    });
});

describe("the stall watchdog", () => {
  const item = queued("A", { clips: [JUMP, clip("canopy", { trim_out: 20 })], replay_clip_index: 0, replay_slomo_secs: 3 });

  it("allows 3 min plus 3 s per second of video, replay included", () => {
    // 30 s + 20 s of clips and a 3 s replay at half speed: 56 s of video.
    expect(stallLimitMs(item)).toBe(180_000 + 56 * 3_000);
  });

  it("a render whose progress stops moving is stopped and failed, and the next item starts", async () => {
    const limit = stallLimitMs(item);
    start(item, queued("B"));
    await settle();
    // Moving progress keeps the render alive well past the limit.
    for (let step = 1; step <= 5; step += 1) {
      fakeBackend.setRenderProgress(step * 10);
      await settle(limit - 1_000);
    }
    expect(itemOf("A").status).toBe("Processing");
    expect(fakeBackend.callsOf("cancel_render")).toEqual([]);

    // The last change, then the worker is gone: no answer at all.
    fakeBackend.setRenderProgress(60);
    await nextTick();
    fakeBackend.fail("get_render_progress", "connection lost");
    await settle(limit - 2 * PROGRESS_POLL_MS);
    expect(itemOf("A").status).toBe("Processing");
    await settle(3 * PROGRESS_POLL_MS);
    expect(itemOf("A")).toMatchObject({ status: "Failed", error: stalledText(limit) });
    expect(fakeBackend.callsOf("cancel_render")).toHaveLength(1);
    expect(app().activeRender?.id).toBe("B");
  });

  it("while the core still holds the stopped render's slot, the next item waits queued and then starts", async () => {
    const limit = stallLimitMs(item);
    start(item, queued("B"));
    await settle();
    fakeBackend.setRenderProgress(60);
    await nextTick();
    const lost = { ...fakeBackend.render };
    fakeBackend.answer("cancel_render", () => true);  // taken, but the lost job keeps the slot
    await settle(limit + PROGRESS_POLL_MS);
    fakeBackend.render = lost;
    await settle(3 * BUSY_RETRY_MS);
    expect(itemOf("A")).toMatchObject({ status: "Failed", error: stalledText(limit) });
    expect(itemOf("B")).toMatchObject({ status: "Queued", progress: 0 });
    expect(itemOf("B").error).toBeUndefined();

    // The core gives the slot up (the lost job abandoned): B starts on the next try.
    fakeBackend.render = { ...lost, status: "Failed" };
    await settle(BUSY_RETRY_MS);
    expect(itemOf("B").status).toBe("Processing");
    expect(app().activeRender?.id).toBe("B");
  });
});
