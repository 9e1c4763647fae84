// A rendered item with two photos, delivered by the built interface in
// Debian's chromium through the real core (`sorvane serve`) to the
// development service: the item is sent by itself after sign-in, ends
// "Email queued for delivery", the service holds byte-equal copies of the
// video, the reel, both photos and both posters, and the customer is
// delivered.
//
//   node delivery_send.test.mjs <sorvane-dev-service> <sorvane> serve
//
// Exits 77 (skipped) only when chromium or playwright-core is not installed.
import { execFileSync } from "node:child_process";
import { mkdirSync, readFileSync } from "node:fs";
import path from "node:path";
import assert from "node:assert/strict";
import { eventually, privateHome, queueReadings, requireChromium, startDevService, untilDone } from "./page_session.mjs";
import { completedItem, openSeededQueuePage } from "./seeded_queue_page.mjs";

const [serviceProgram, serverProgram, ...serverArgs] = process.argv.slice(2);
const chromium = await requireChromium();


const ffmpeg = (...args) => execFileSync("ffmpeg", ["-v", "error", "-y", ...args]);

const home = privateHome("sorvane-delivery-send-");
const renders = path.join(home.dataHome, "video.sorvane.desktop", "renders");
const photosDir = path.join(home.home, "card", "DCIM");
mkdirSync(renders, { recursive: true });
mkdirSync(photosDir, { recursive: true });

// What the runner leaves behind for a rendered item: the video (above the
// 5 MiB multipart threshold), the reel, the posters, and the card's photos.
const id = "render_1765000000000_send";
const video = path.join(renders, "Page_Send_1765000000000_send.mp4");
const reel = path.join(renders, `${id}_social.mp4`);
const poster = path.join(renders, `${id}_poster.jpg`);
const emailPoster = path.join(renders, `${id}_poster_email.jpg`);
const photos = [path.join(photosDir, "GOPR0001.JPG"), path.join(photosDir, "GOPR0002.JPG")];
ffmpeg("-f", "lavfi", "-i", "testsrc2=size=1280x720:rate=30:duration=4", "-f", "lavfi", "-i", "sine=duration=4",
  "-c:v", "libx264", "-preset", "ultrafast", "-b:v", "14M", "-c:a", "aac", "-shortest", video);
ffmpeg("-f", "lavfi", "-i", "testsrc2=size=360x640:rate=30:duration=2", "-c:v", "libx264", "-preset", "ultrafast", reel);
ffmpeg("-f", "lavfi", "-i", "testsrc2=size=1280x720", "-frames:v", "1", poster);
ffmpeg("-f", "lavfi", "-i", "smptebars=size=1280x720", "-frames:v", "1", emailPoster);
photos.forEach((photo, index) => ffmpeg("-f", "lavfi", "-i", `mandelbrot=size=640x480:start_scale=${index + 2}`, "-frames:v", "1", photo));

const service = await startDevService(serviceProgram, home);
let server;
let context;
try {
  const before = await service.control("GET", "state");
  const booked = before.customers.find((customer) => customer.email);
  assert.ok(booked, "a demo customer with an address");

  const jump = {
    path: path.join(home.home, "clips", "jump.mp4"), filename: "jump.mp4", trim_in: 0, trim_out: 6, duration: 23,
    video_type: "skydive", included: true, order: 0, exit_time: 2, detected_exit_time: 2,
  };
  const item = completedItem({
    id, customer: booked, output_path: video, clips: [jump], imported_photos: photos, selected_photos: photos,
    social_enabled: true, stills_enabled: true, auto_send: true, social_output_path: reel, thumbnail_path: poster,
    email_thumbnail_path: emailPoster,
  });


  // The operator is signed in by the automation hook; automatic delivery starts after sign-in.
  const opened = await openSeededQueuePage({ chromium, home, service, serverProgram, serverArgs, queue: [item] });
  ({ server, context } = opened);
  const { consoleLines, problems } = opened;
  const stored = () => opened.storedItem(id);
  await untilDone("the delivery", () => queueReadings(opened.page, undefined, home), ({ items: [reading] }) => {
    assert.ok(reading, "the item stays in the queue");
    assert.notEqual(reading.status, "Failed", `the send failed: ${reading.error}`);
    return reading.status === "Complete" && reading.sent !== null;
  });
  let sent;
  await eventually("the stored item to be sent", async () => {
    sent = await stored();
    return sent?.status === "Complete" && sent.sent_at !== undefined;
  });
  assert.ok(consoleLines.includes(`[sendRender] done ${id}: Email queued for delivery`), "the row's delivery label");
  for (const key of ["uploaded_video_url", "uploaded_social_video_url", "uploaded_thumbnail_url",
    "uploaded_email_thumbnail_url", "uploaded_photos_at", "complete_acknowledged_at"]) {
    assert.ok(sent[key], `the item records ${key}`);
  }
  assert.equal(sent.error, undefined);

  // The service: the customer delivered, every file byte-equal.
  const after = (await service.control("GET", "state")).customers.find((customer) => customer.id === booked.id);
  assert.equal(after.video_status, "delivered");
  assert.ok(["notification_queued", "notification_queued_force"].includes(after.delivery_state), after.delivery_state);
  assert.equal(after.video_url, sent.uploaded_video_url);
  const served = async (url) => Buffer.from(await (await fetch(url)).arrayBuffer());
  const sameBytes = async (url, file) => assert.ok((await served(url)).equals(readFileSync(file)), `${file} at ${url}`);
  await sameBytes(after.video_url, video);
  await sameBytes(after.social_video_url, reel);
  await sameBytes(after.thumbnail_url, poster);
  await sameBytes(after.email_thumbnail_url, emailPoster);
  assert.equal(after.photo_urls.length, 2);
  for (const [index, url] of after.photo_urls.entries()) await sameBytes(url, photos[index]);
  assert.deepEqual(problems, []);
} finally {
  await context?.close();
  await server?.stop();
  await service.stop();
  home.remove();
}
console.log("delivery send browser test passed");
