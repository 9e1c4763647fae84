// Sorvane quits in the middle of the day, in the real page against the real
// core and the development service: one item is rendering and another is
// half uploaded (its first part stored, the next held by storage). Started
// again, the rendering item is queued again and renders; the uploading one
// says "Upload was interrupted. Sign in and send again.", and Send resumes
// its upload without sending the stored part again. Nothing is lost and the
// customer is notified once.
//
//   node dropzone_restart.test.mjs <sorvane-make-fixture> <sorvane-dev-service> <sorvane> serve
//
// Exits 77 (skipped) only when chromium, playwright-core, ffmpeg or qrencode is missing.
import { execFileSync } from "node:child_process";
import { existsSync, mkdirSync, readFileSync } from "node:fs";
import { createServer } from "node:net";
import path from "node:path";
import assert from "node:assert/strict";
import { jumpClip } from "../../tools/fixtures/card_world.mjs";
import { eventually, openDropzoneDay, queueReadings, untilDone } from "./dropzone_session.mjs";

const [fixture, service, server, ...serverArgs] = process.argv.slice(2);
const INTERRUPTED = "Upload was interrupted. Sign in and send again.";

const ffmpeg = (...args) => execFileSync("ffmpeg", ["-nostdin", "-v", "error", "-y", ...args]);

// A free loopback port for both runs of the core, so the page keeps its origin and stored queue.
const port = await new Promise((resolve) => {
  const probe = createServer().listen(0, "127.0.0.1", () => {
    const { port: free } = probe.address();
    probe.close(() => resolve(free));
  });
});

const day = await openDropzoneDay({ fixture, service, server, serverArgs }, {
  prefix: "sorvane-day-restart-",
  port,
  seedQueue: [],
});
try {
  // The media are in the operator's home, where the core reads media.
  const clips = path.join(day.home.home, "clips");
  mkdirSync(clips, { recursive: true });
  // A long jump, so that its render is still running when Sorvane quits.
  const jump = jumpClip(fixture, path.join(clips, "jump.mp4"), { plane: 20, freefall: 45, canopy: 25, size: "320x180", fps: 25 });
  // The finished item: a video of three multipart parts (5 MiB each at most) and its posters.
  const video = path.join(clips, "Delivered_Video.mp4");
  // Noise keeps the encoder from making it small.
  ffmpeg("-f", "lavfi", "-i", "testsrc2=size=1280x720:rate=30:duration=3", "-f", "lavfi", "-i", "sine=duration=3",
    "-vf", "noise=alls=40:allf=t", "-c:v", "libx264", "-preset", "ultrafast", "-b:v", "24M", "-c:a", "aac", "-shortest", video);
  const poster = path.join(clips, "poster.jpg");
  const emailPoster = path.join(clips, "poster_email.jpg");
  ffmpeg("-f", "lavfi", "-i", "testsrc2=size=1280x720", "-frames:v", "1", poster);
  ffmpeg("-f", "lavfi", "-i", "smptebars=size=1280x720", "-frames:v", "1", emailPoster);
  const videoBytes = readFileSync(video);
  const parts = Math.ceil(videoBytes.length / 5_242_880);
  assert.ok(parts >= 3, `the video spans ${parts} parts`);

  const base = {
    duck_intro: false, filming_mode: "handcam", canopy_start_secs: null, canopy_end_secs: null, ending_style: "fade_black",
    replay_clip_index: -1, replay_at_secs: 0, replay_slomo_secs: 0, replay_speed: 0.5, slomo_style: 0,
    created_at: new Date().toISOString(), social_enabled: false, stills_enabled: false,
  };
  const jumpClipRecord = {
    path: jump, filename: "jump.mp4", trim_in: 0, trim_out: 90, duration: 100, video_type: "skydive", included: true, order: 0,
    exit_time: 20, detected_exit_time: 20,
  };
  const customers = (await day.serviceState()).customers.filter((customer) => customer.email);
  const [renderCustomer, sendCustomer] = customers;
  const renders = path.join(day.home.dataHome, "video.sorvane.desktop", "renders");
  const rendering = {
    ...base, id: "render_1765000000000_restart", customer: renderCustomer, source_clips: [jumpClipRecord],
    clips: [jumpClipRecord], clip_transitions: [{ kind: "cut", duration_secs: 0 }],
    output_path: path.join(renders, "Restart_Render_1765000000000.mp4"), status: "Queued", progress: 0,
  };
  const uploading = {
    ...base, id: "render_1765000000001_upload", customer: sendCustomer, source_clips: [jumpClipRecord],
    clips: [jumpClipRecord], clip_transitions: [{ kind: "cut", duration_secs: 0 }], output_path: video,
    status: "Complete", progress: 100, completed_at: new Date().toISOString(), imported_photos: [], selected_photos: [],
    auto_send: true, thumbnail_path: poster, email_thumbnail_path: emailPoster,
  };
  // Storage takes the first part of the video and holds the next ones.
  await day.service.control("POST", "script", {
    method: "PUT", path: "/storage/videos/*", replies: [{ pass: true }, { stall: true, times: 10 }],
  });
  const videoPuts = async () => (await day.service.control("GET", "requests"))
    .filter((request) => request.method === "PUT" && request.path.startsWith("/storage/videos/"));
  const partOf = (request) => new URL(`http://x${request.target}`).searchParams.get("part_number");

  // The items enter the queue as a run of the day left them; the runner and the automatic send start.
  await day.page.evaluate(({ key, items }) => localStorage.setItem(key, JSON.stringify(items)), {
    key: "sorvane_render_queue", items: [rendering, uploading],
  });
  await day.page.reload();
  await day.page.waitForSelector('[data-screen="header"]', { timeout: 30000 });

  const item = async (id) => (await day.storedQueue()).find((entry) => entry.id === id);
  await eventually("one item rendering and the other half uploaded", async () => {
    const [renderItem, uploadItem] = [await item(rendering.id), await item(uploading.id)];
    const puts = await videoPuts();
    return ["Processing", "Encoding"].includes(renderItem?.status) && uploadItem?.status === "Uploading" && puts.length >= 2;
  }, 120000);
  const storedPart = partOf((await videoPuts())[0]);
  assert.equal(storedPart, "1", "the first part goes alone and is stored");

  // Sorvane ends in the middle of both and starts again; storage answers normally from now on.
  await day.restartCore({ sudden: true });
  await day.service.control("DELETE", "script");
  const requestsBefore = (await videoPuts()).length;

  // The operator opens the queue.
  await day.page.getByRole("button", { name: /^Queue/ }).click();
  await day.seeText(INTERRUPTED);
  const interrupted = await item(uploading.id);
  assert.equal(interrupted.status, "Complete");
  assert.equal(interrupted.error, INTERRUPTED);
  assert.equal(interrupted.auto_send, false, "an interrupted upload waits for the operator");

  // The rendering item was queued again and renders to the end.
  await untilDone("the interrupted render to run again", () => queueReadings(day.page, undefined, day.home), ({ items: readings }) => {
    const rendered = readings.find((reading) => reading.id === rendering.id);
    assert.ok(!["Failed", "Cancelled"].includes(rendered?.status), `the render ended ${rendered?.status}: ${rendered?.error}`);
    return rendered?.status === "Complete";
  });
  await eventually("the stored item to be complete", async () => (await item(rendering.id))?.status === "Complete");
  assert.ok(existsSync(rendering.output_path), "the render is on disk");

  // Send resumes the upload: the stored part is not sent again.
  await day.page.getByTitle(`Send to ${sendCustomer.email}`).click();
  await eventually("the interrupted upload to be delivered", async () => {
    const sent = await item(uploading.id);
    assert.notEqual(sent?.status, "Failed", `the send failed: ${sent?.error}`);
    return sent?.sent_at !== undefined;
  }, 120000);
  await day.seeText("Email queued for delivery");
  const resumed = (await videoPuts()).slice(requestsBefore).map(partOf);
  assert.ok(!resumed.includes(storedPart), `part ${storedPart} was stored before the quit and not sent again (${resumed})`);
  assert.deepEqual([...resumed].sort(), Array.from({ length: parts - 1 }, (_, index) => String(index + 2)),
    "each missing part is sent once");

  const customer = (await day.serviceState()).customers.find((entry) => entry.id === sendCustomer.id);
  assert.equal(customer.video_status, "delivered");
  const stored = Buffer.from(await (await fetch(customer.video_url)).arrayBuffer());
  assert.ok(stored.equals(videoBytes), "the joined parts equal the video on disk");
  const notifications = (await day.service.control("GET", "requests"))
    .filter((request) => request.method === "PATCH" && request.path === `/api/customers/${sendCustomer.id}/complete`);
  assert.equal(notifications.length, 1, "the customer is notified once");
  assert.deepEqual(day.problems, []);
} finally {
  await day.close();
}
console.log("dropzone restart browser test passed");
