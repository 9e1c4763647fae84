// The processing pass against the real core (`sorvane serve`) and the
// development service, in Debian's chromium: a folder of three generated
// clips (a booking's QR code, a scripted jump with telemetry, a plain clip)
// is imported by the page's own folder import, the folder dialog answered
// by the test, and ends matched, with the jump found and an automatic edit
// made; the customer's edit session then goes to the service and comes back
// into an empty import.
//
//   node processing_pass.test.mjs <sorvane-dev-service> <sorvane-make-fixture> <sorvane> serve --test-controls
//
// Exits 77 (skipped) only when chromium, playwright-core, ffmpeg or qrencode is not installed.
import { execFileSync } from "node:child_process";
import { existsSync, mkdirSync } from "node:fs";
import path from "node:path";
import assert from "node:assert/strict";
import {
  openSignedInPage, presetDialogAnswer, privateHome, requireChromium, startDevService,
} from "./page_session.mjs";

const [serviceProgram, fixtureProgram, serverProgram, ...serverArgs] = process.argv.slice(2);
const chromium = await requireChromium();
for (const tool of ["/usr/bin/ffmpeg", "/usr/bin/qrencode"]) {
  if (!existsSync(tool)) {
    console.log(`${tool} is not installed; skipping`);
    process.exit(77);
  }
}

// A booking of the development service's demo day whose code a camera filmed.
const BOOKING_CODE = "TANDEM-0917-02";
const BOOKED_NAME = "Noah Bergström";

const home = privateHome("sorvane-pass-");
const folder = path.join(home.home, "Footage", "card");
mkdirSync(folder, { recursive: true });
const at = (name) => path.join(folder, name);
const run = (program, args) => execFileSync(program, args, { encoding: "utf8" });

// 20 s with the booking's code in the picture, a whole scripted jump, 25 s of test pattern.
run("qrencode", ["-l", "M", "-s", "6", "-m", "4", "-o", at("code.png"), BOOKING_CODE]);
run("ffmpeg", ["-nostdin", "-v", "error", "-f", "lavfi", "-i", "testsrc2=size=640x360:rate=25:duration=20", "-i", at("code.png"),
  "-filter_complex", "[1]scale=240:240[q];[0][q]overlay=200:60", "-c:v", "libx264", "-preset", "ultrafast",
  "-pix_fmt", "yuv420p", at("GX010001.MP4")]);
const scripted = run(fixtureProgram, [at("GX010002.MP4"), "--size", "640x360"]);
const [, exitTime] = /exit ([\d.]+) s/.exec(scripted).map(Number);
run("ffmpeg", ["-nostdin", "-v", "error", "-f", "lavfi", "-i", "testsrc2=size=640x360:rate=25:duration=25",
  "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", at("GX010003.MP4")]);
// The camera's clock: the files in filming order.
for (const [name, minute] of [["GX010001.MP4", 0], ["GX010002.MP4", 5], ["GX010003.MP4", 10]]) {
  run("touch", ["-d", `2026-06-01 10:${String(minute).padStart(2, "0")}:00`, at(name)]);
}

const service = await startDevService(serviceProgram, home);
let server;
let context;
try {
  let page, problems;
  ({ server, context, page, problems } = await openSignedInPage({ chromium, home, service, serverProgram, serverArgs }));
  // Signed in, with the import panel's actions published.
  await page.waitForFunction(() => window.sorvaneStore?.getState().importActions?.selectFolder !== undefined,
    null, { timeout: 30000 });
  await presetDialogAnswer(page, folder);
  await page.evaluate(() => { void window.sorvaneStore.getState().importActions.selectFolder(); });
  // The pass has run to its end once every clip is in and the edit is made.
  await page.waitForFunction(() => {
    const state = window.sorvaneStore.getState();
    return state.importedVideos.length === 3 && !state.isProcessing && state.autoEditSummary != null;
  }, null, { timeout: 180000, polling: 250 });

  const outcome = await page.evaluate(async () => {
    const app = () => window.sorvaneStore.getState();
    const clips = app().importedVideos.map(({ filename, video_type, customer, exit_time, detection_status, trim_in, trim_out,
      included, thumbnail_path, face_analysis_version }) =>
      ({ filename, video_type, customer: customer?.name, exit_time, detection_status, trim_in, trim_out, included, thumbnail_path,
        face_analysis_version }));
    const result = {
      clips, customer: app().customer?.name, customerId: app().customer?.id, summary: app().autoEditSummary,
      musicSync: app().musicSync, track: app().selectedTrack?.name, status: [app().isProcessing, app().processingStatus],
      notifications: app().notifications.filter((toast) => toast.type === "error").map((toast) => toast.message),
    };
    result.saved = await app().saveAppendedCustomerSession(result.customerId);
    app().clearImport();
    result.restored = await app().restoreEditSession(result.customerId);
    result.restoredClips = app().importedVideos.map(({ filename, video_type, trim_in, trim_out }) => ({ filename, video_type, trim_in, trim_out }));
    return result;
  });
  console.log(JSON.stringify(outcome, null, 1));

  assert.deepEqual(problems, []);
  assert.deepEqual(outcome.notifications, []);
  assert.equal(outcome.customer, BOOKED_NAME, "the booking's code matched its customer");
  assert.deepEqual(outcome.clips.map((clip) => [clip.filename, clip.customer]),
    [["GX010001.MP4", BOOKED_NAME], ["GX010002.MP4", BOOKED_NAME], ["GX010003.MP4", BOOKED_NAME]]);
  const jump = outcome.clips.find((clip) => clip.filename === "GX010002.MP4");
  assert.equal(jump.video_type, "skydive");
  assert.equal(jump.detection_status, "complete");
  assert.ok(Math.abs(jump.exit_time - exitTime) < 1.5, `exit ${jump.exit_time} s, scripted ${exitTime} s`);
  assert.equal(outcome.clips[0].video_type, "interview");
  assert.ok(outcome.clips.every((clip) => clip.thumbnail_path && existsSync(clip.thumbnail_path)), "every clip has its thumbnail");
  assert.ok(outcome.summary && outcome.summary.total_duration > 0, "the automatic edit made a summary");
  assert.ok(outcome.musicSync && outcome.track, "the music is aligned to a track");
  assert.deepEqual(outcome.status, [false, ""]);
  assert.equal(outcome.saved, true, "the edit session reached the service");
  assert.equal(outcome.restored, true, "the edit session came back from the service");
  assert.deepEqual(outcome.restoredClips, outcome.clips.map(({ filename, video_type, trim_in, trim_out }) => ({ filename, video_type, trim_in, trim_out })));
} finally {
  await context?.close();
  await server?.stop();
  await service.stop();
  home.remove();
}
