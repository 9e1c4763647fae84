// A queued render of two generated clips, rendered by the built interface's
// runner in Debian's chromium against the real core (`sorvane serve`) and the
// development service: the final video, its stills, the 9:16 reel and both
// posters end up on disk, and the stored item is Complete with their paths.
//
//   node render_queue.test.mjs <sorvane-make-fixture> <sorvane-dev-service> <sorvane> serve
//
// Exits 77 (skipped) only when chromium or playwright-core is not installed.
import { execFileSync } from "node:child_process";
import { existsSync, mkdirSync, readdirSync } from "node:fs";
import path from "node:path";
import assert from "node:assert/strict";
import { eventually, privateHome, queueReadings, requireChromium, startDevService, untilDone } from "./page_session.mjs";
import { openSeededQueuePage } from "./seeded_queue_page.mjs";

const [fixtureProgram, serviceProgram, serverProgram, ...serverArgs] = process.argv.slice(2);
const chromium = await requireChromium();


const probe = (file) => JSON.parse(execFileSync("ffprobe", [
  "-v", "error", "-show_entries", "format=duration:stream=codec_type,width,height", "-of", "json", file,
], { encoding: "utf8" }));
const pictureSize = (file) => {
  const video = probe(file).streams.find((stream) => stream.codec_type === "video");
  return [video.width, video.height];
};

const home = privateHome("sorvane-render-queue-");
const clipsDir = path.join(home.home, "clips");
mkdirSync(clipsDir, { recursive: true });
// Two camera-like clips (exit 2 s in) and a music bed.
const jumpClip = path.join(clipsDir, "jump.mp4");
const landingClip = path.join(clipsDir, "landing.mp4");
for (const [file, seed] of [[jumpClip, "3"], [landingClip, "4"]]) {
  execFileSync(fixtureProgram, [file, "--plane", "2", "--freefall", "4", "--canopy", "2", "--size", "640x360", "--seed", seed]);
}
const music = path.join(home.home, "music.m4a");
execFileSync("ffmpeg", ["-v", "error", "-f", "lavfi", "-i", "sine=frequency=330:duration=30", "-c:a", "aac", "-y", music]);

const renders = path.join(home.dataHome, "video.sorvane.desktop", "renders");
const id = "render_1765000000000_pgtest";
const jump = {
  path: jumpClip, filename: "jump.mp4", trim_in: 0, trim_out: 6, duration: 23, video_type: "skydive", included: true,
  order: 0, exit_time: 2, face_center_x: 0.3,
};
const landing = {
  path: landingClip, filename: "landing.mp4", trim_in: 1, trim_out: 6, duration: 23, video_type: "landing",
  included: true, order: 1,
};
const item = {
  id,
  customer: { id: "c-pg", name: "Page Test", email: "", jump_date: "2026-06-01", qr_code: "", video_status: "pending" },
  source_clips: [jump, landing],
  clips: [jump, landing],
  music_track: {
    id: "local-1", name: "Sine", file_url: music, duration: 30, intro_end: 0, buildup_start: 0, drop_time: 5, outro_start: 30,
  },
  music_start_offset: 3,
  duck_intro: false,
  filming_mode: "handcam",
  canopy_start_secs: null,
  canopy_end_secs: null,
  ending_style: "fade_black",
  clip_transitions: [{ kind: "cut", duration_secs: 0 }, { kind: "cut", duration_secs: 0 }],
  replay_clip_index: -1,
  replay_at_secs: 0,
  replay_slomo_secs: 0,
  replay_speed: 0.5,
  slomo_style: 0,
  output_path: path.join(renders, "Page_Test_1765000000000_pgtest.mp4"),
  status: "Queued",
  progress: 0,
  created_at: new Date().toISOString(),
  social_enabled: true,
  stills_enabled: true,
};

const service = await startDevService(serviceProgram, home);
let server;
let context;
try {
  // The operator is signed in by the automation hook, so the runner starts at once.
  const opened = await openSeededQueuePage({ chromium, home, service, serverProgram, serverArgs, queue: [item] });
  ({ server, context } = opened);
  const { consoleLines, problems } = opened;
  const stored = () => opened.storedItem(id);
  await untilDone("the render and its completion stages", () => queueReadings(opened.page, undefined, home), ({ items: [reading] }) => {
    assert.ok(reading, "the item stays in the queue");
    assert.ok(!["Failed", "Cancelled"].includes(reading.status), `the render ended ${reading.status}: ${reading.error}`);
    return reading.status === "Complete" && !reading.stage;
  });
  let done;
  await eventually("the stored item to be complete", async () => {
    done = await stored();
    return done?.status === "Complete" && !done.completion_stage;
  });

  assert.equal(done.progress, 100);
  assert.ok(!("completion_stage" in done));
  assert.ok(Number.isFinite(Date.parse(done.completed_at)));

  // The final video: 6 s of the jump and 5 s of the landing.
  const duration = Number(probe(item.output_path).format.duration);
  assert.ok(Math.abs(duration - 11) < 0.5, `final render of ${duration} s`);

  // Stills, one per second of the video.
  const stillsDir = path.join(renders, `${id}_fallback_stills`);
  const stills = readdirSync(stillsDir).filter((name) => /^still_.*\.jpg$/.test(name));
  assert.equal(stills.length, 11, `stills written: ${stills}`);
  assert.equal(done.imported_photos.length, 11);
  assert.deepEqual(done.selected_photos, done.imported_photos);
  for (const still of done.imported_photos) assert.ok(existsSync(still) && still.startsWith(stillsDir), still);

  // The 9:16 reel: the jump, then the landing's last 5 s.
  assert.equal(done.social_output_path, path.join(renders, `${id}_social.mp4`));
  assert.deepEqual(pictureSize(done.social_output_path), [1080, 1920]);
  const reelDuration = Number(probe(done.social_output_path).format.duration);
  assert.ok(Math.abs(reelDuration - 11) < 0.5, `reel of ${reelDuration} s`);

  // The posters, from the frame a second after the exit.
  assert.ok(existsSync(path.join(renders, `${id}_delivery_frame.jpg`)));
  assert.equal(done.thumbnail_path, path.join(renders, `${id}_poster.jpg`));
  assert.equal(done.email_thumbnail_path, path.join(renders, `${id}_poster_email.jpg`));
  assert.deepEqual(pictureSize(done.thumbnail_path), [1280, 720]);
  assert.deepEqual(pictureSize(done.email_thumbnail_path), [1280, 720]);
  assert.ok(consoleLines.includes(
    `[DeliveryThumbnail] Exit frame: ${path.join(renders, `${id}_delivery_frame.jpg`)} @ 3.00s (exit + 1s)`),
    "the poster frame is the jump clip's, a second after the exit");

  // The preview on the Queue: the final video (HEVC) shows its picture, or
  // the dialog says why it cannot and the 9:16 reel (H.264) plays instead;
  // either way the picture fits inside the dialog.
  const { page } = opened;
  await page.evaluate(() => window.sorvaneStore.getState().setView("queue"));
  await page.locator(`[data-render="${id}"]`).getByRole("button", { name: "Preview" }).click();
  const dialog = page.getByRole("dialog", { name: "Preview: Page Test" });
  let shown;
  await eventually("the preview's picture or its explanation", async () => (shown = await dialog.evaluate((panel) => {
    const video = panel.querySelector("video");
    if (video?.error) return { error: video.error.code };
    if (video && video.videoWidth > 0) return { picture: video.getAttribute("aria-label") };
    const status = panel.querySelector('[role="status"] p');
    return status && { explained: status.textContent };
  })), 30000);
  assert.ok(!shown.error, `the preview failed with media error ${shown.error}`);
  if (shown.explained) {
    assert.match(shown.explained, /^This browser cannot show the picture of this video: it is encoded in HEVC/);
    assert.ok(shown.explained.endsWith(item.output_path), shown.explained);
    await dialog.getByRole("button", { name: "Play the 9:16 reel" }).click();
    await eventually("the reel's picture", () => dialog.evaluate((panel) => panel.querySelector("video")?.videoWidth > 0), 30000);
  }
  const fits = await dialog.evaluate((panel) => {
    const outer = panel.getBoundingClientRect();
    const inner = panel.querySelector("video").getBoundingClientRect();
    return inner.left >= outer.left && inner.right <= outer.right && inner.top >= outer.top && inner.bottom <= outer.bottom
      && outer.bottom <= window.innerHeight && outer.right <= window.innerWidth;
  });
  assert.ok(fits, "the video fits inside its dialog and the dialog inside the window");
  await page.screenshot({ path: path.join(process.cwd(), "browser_render_preview.png") });
  assert.deepEqual(problems, []);
} finally {
  await context?.close();
  await server?.stop();
  await service.stop();
  home.remove();
}
console.log("render queue browser test passed");
