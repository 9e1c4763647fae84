// The processing pass against the real core (`sorvane serve`) and the
// development service, in Debian's chromium: a folder of three generated
// clips (a booking's QR code, a scripted jump with telemetry, a plain clip)
// is imported through the store and ends matched, with the jump found and
// an automatic edit made; the customer's edit session then goes to the
// service and comes back into an empty import.
//
//   node processing_pass.test.mjs <sorvane-dev-service> <sorvane-make-fixture> <sorvane> serve
//
// Exits 77 (skipped) only when chromium, playwright-core, ffmpeg or qrencode is not installed.
import { execFileSync } from "node:child_process";
import { existsSync, mkdirSync } from "node:fs";
import path from "node:path";
import assert from "node:assert/strict";
import { openChromium, privateHome, requireChromium, startDevService, startServer } from "./page_session.mjs";
import { passProbeBundle, PASS_PROBE_URL } from "./pass_probe.mjs";

const [serviceProgram, fixtureProgram, serverProgram, ...serverArgs] = process.argv.slice(2);
const chromium = await requireChromium();
for (const tool of ["/usr/bin/ffmpeg", "/usr/bin/qrencode"]) {
  if (!existsSync(tool)) {
    console.log(`${tool} is not installed; skipping`);
    process.exit(77);
  }
}

// The development service's demo operator, and a booking whose code a camera filmed.
const EMAIL = "operator@demo.sorvane.test";
const PASSWORD = "sorvane-demo";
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

const service = await startDevService(serviceProgram);
const { url, stop } = await startServer(serverProgram, serverArgs, { ...home.env, SORVANE_API_URL: service.url });
let context;
try {
  let page;
  ({ context, page } = await openChromium(chromium, home.home));
  const problems = [];
  page.on("pageerror", (error) => problems.push(String(error)));
  const bundle = await passProbeBundle();
  await page.route(`**${PASS_PROBE_URL}`, (route) => route.fulfill({ contentType: "text/javascript", body: bundle }));
  await page.goto(url);
  await page.evaluate(async () => {
    globalThis.sorvaneBridge = await import("/sorvane-bridge.js");
  });
  await page.addScriptTag({ url: PASS_PROBE_URL });
  await page.waitForFunction(() => globalThis.passProbe !== undefined);

  const outcome = await page.evaluate(async ({ folder, email, password }) => {
    const { useAppStore, authStore, scanDirectoryForMedia } = globalThis.passProbe;
    await authStore.getState().login(email, password);
    const app = () => useAppStore.getState();
    await app().loadMusicTracks();
    const scan = await scanDirectoryForMedia(folder);
    app().setImportedVideos(scan.videos.map((video) => ({
      path: video.path, filename: video.filename, size_bytes: video.size_bytes, created_at: video.created_at,
      ...(video.duration ? { duration: video.duration } : {}), order: 0, included: true,
    })));
    const started = performance.now();
    await app().processAllVideos();
    const passMs = performance.now() - started;
    const clips = app().importedVideos.map(({ filename, video_type, customer, exit_time, detection_status, trim_in, trim_out,
      included, thumbnail_path, face_analysis_version }) =>
      ({ filename, video_type, customer: customer?.name, exit_time, detection_status, trim_in, trim_out, included, thumbnail_path,
        face_analysis_version }));
    const result = {
      passMs, clips, customer: app().customer?.name, customerId: app().customer?.id, summary: app().autoEditSummary,
      musicSync: app().musicSync, track: app().selectedTrack?.name, status: [app().isProcessing, app().processingStatus],
      notifications: app().notifications.map((toast) => toast.message),
    };
    result.saved = await app().saveAppendedCustomerSession(result.customerId);
    app().clearImport();
    result.restored = await app().restoreEditSession(result.customerId);
    result.restoredClips = app().importedVideos.map(({ filename, video_type, trim_in, trim_out }) => ({ filename, video_type, trim_in, trim_out }));
    return result;
  }, { folder, email: EMAIL, password: PASSWORD });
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
  await stop();
  await service.stop();
  home.remove();
}
