// The operator's everyday road in the real page, against the real core and
// the development service: a camera card of one demo customer goes in, is
// copied and verified, the customer is matched by the QR code filmed before
// the jump and the jump is found in the telemetry, the editor opens with an
// automatic edit, Add to Queue renders it with the posters, and Send delivers
// it. The service then holds a video byte-equal to the file on disk, and the
// core's own media queries read the render's length, picture and sound.
//
//   node dropzone_happy_path.test.mjs <sorvane-make-fixture> <sorvane-dev-service> <sorvane> serve
//
// Prints the wall time from the card going in to the delivery and the
// render's share of it, as `dropzone_card_to_delivered_s: ours=<s> peer=<render s> ratio=<share>`
// (bench/ runs it as dropzone_day_bench, with SORVANE_WALK_FINAL_PRESET=1 so
// the render uses the final preset; the test renders with the preview one).
// Exits 77 (skipped) only when chromium, playwright-core, ffmpeg or qrencode is missing.
import { execFileSync } from "node:child_process";
import { readFileSync } from "node:fs";
import assert from "node:assert/strict";
import { bridge, DEMO_CODES, eventually, openDropzoneDay, queueReadings, untilDone } from "./dropzone_session.mjs";

const [fixture, service, server, ...serverArgs] = process.argv.slice(2);
const CUSTOMER = "Noah Bergström";

// The bench times the operator's real wait, with the preset customers get.
const finalPreset = process.env.SORVANE_WALK_FINAL_PRESET === "1";
const day = await openDropzoneDay({ fixture, service, server, serverArgs }, { prefix: "sorvane-day-happy-", finalPreset });
try {
  const card = day.world.makeCard("GOPRO_A", {
    customers: [{
      code: DEMO_CODES[CUSTOMER],
      // Leaves the plane near 20 s and opens near 50 s: as long as the detection needs.
      jump: { plane: 20, freefall: 30, canopy: 10, size: "320x180", fps: 15 },
      landing: { seconds: 4 },
      photos: 2,
      qrPhoto: true,
    }],
  });

  const inserted = Date.now();
  await day.insertCard(card);
  await day.seeText("Cards safe — 1 done", 120000);
  // The customer is matched by the QR code and the editor opens on the automatic edit.
  await day.page.getByRole("button", { name: "Add to Queue" }).waitFor({ timeout: 180000 });
  await day.seeText(CUSTOMER);
  let log = await day.traffic();
  const lookup = bridge.call(log, "fetch_customer_by_qr");
  assert.equal(lookup?.args.qrCode, DEMO_CODES[CUSTOMER]);
  const detection = bridge.answer(log, bridge.call(log, "detect_skydive_moments", (args) => args.videoPath.endsWith("GX010002.MP4")));
  assert.equal(detection?.resolved, true, "the jump was looked for in the telemetry");
  assert.ok(Math.abs(detection.value.exit_time - 20) < 3, `exit found at ${detection.value.exit_time} s`);

  const queueButton = day.page.getByRole("button", { name: "Add to Queue" });
  await eventually("Add to Queue to be enabled", () => queueButton.isEnabled(), 120000);
  await queueButton.click();

  // Rendering, stills, reel and posters, then the item is ready to send.
  let item;
  let renderStarted;
  let renderEnded;
  await untilDone("the render", () => queueReadings(day.page, [CUSTOMER], day.home), ({ items: [reading] }) => {
    assert.notEqual(reading?.status, "Failed", `the render failed: ${reading?.error}`);
    if (!renderStarted && ["Processing", "Encoding"].includes(reading?.status)) renderStarted = Date.now();
    if (renderStarted && !renderEnded && reading?.status === "Complete") renderEnded = Date.now();
    return reading?.status === "Complete" && !reading.stage;
  });
  await eventually("the stored item to be complete", async () => {
    [item] = (await day.storedQueue()).filter((entry) => entry.customer?.name === CUSTOMER);
    return item?.status === "Complete" && !item.completion_stage;
  });
  await day.page.getByRole("button", { name: /^Queue/ }).click();
  if (!item.sent_at) {
    await day.page.getByTitle(`Send to ${item.customer.email}`).click({ timeout: 60000 });
    // The photo review: the card's photos go with the video.
    const review = day.page.getByRole("button", { name: "Send to customer" });
    if (await review.waitFor({ timeout: 15000 }).then(() => true, () => false)) await review.click();
  }
  await untilDone("the delivery", () => queueReadings(day.page, [CUSTOMER], day.home), ({ items: [reading] }) => {
    assert.notEqual(reading?.status, "Failed", `the send failed: ${reading?.error}`);
    return reading?.sent !== null;
  });
  await eventually("the stored item to be sent", async () => {
    [item] = (await day.storedQueue()).filter((entry) => entry.customer?.name === CUSTOMER);
    return item?.sent_at !== undefined;
  });
  const delivered = Date.now();
  await day.seeText("Email queued for delivery");

  // The service holds the video, and the customer is delivered.
  const customer = await day.customer(CUSTOMER);
  assert.equal(customer.video_status, "delivered");
  const served = async (url) => Buffer.from(await (await fetch(url)).arrayBuffer());
  const sameBytes = async (url, file) => assert.ok((await served(url)).equals(readFileSync(file)), `${file} at ${url}`);
  await sameBytes(customer.video_url, item.output_path);
  await sameBytes(customer.social_video_url, item.social_output_path);
  await sameBytes(customer.thumbnail_url, item.thumbnail_path);
  await sameBytes(customer.email_thumbnail_url, item.email_thumbnail_path);
  assert.ok(customer.photo_urls.length > 0, "the photos are delivered");
  for (const url of customer.photo_urls) assert.ok((await served(url)).length > 0, url);

  // The core's own reading of the render: its length, picture and sound.
  const info = JSON.parse(execFileSync(server, ["invoke", "get_video_metadata", JSON.stringify({ path: item.output_path })],
    { env: { ...process.env, ...day.env }, encoding: "utf8" }));
  assert.ok(info.duration > 10, `the render lasts ${info.duration} s`);
  assert.deepEqual([info.width, info.height], [1920, 1080]);
  log = await day.traffic();
  const render = bridge.call(log, "render_sequence");
  const options = render?.args.options ?? {};
  assert.ok(options.music_path || options.music_paths?.length, `the edit carries music: ${JSON.stringify(options)}`);
  assert.equal(options.customer_name, CUSTOMER, "the customer's name is drawn over the video");
  // The dropzone's logo, intro and outro, fetched from the development service's own origin and
  // kept because they are a picture and videos, come from the core's branding cache.
  const branded = (options.clips ?? []).filter((clip) => clip.video_type === "intro" || clip.video_type === "outro");
  assert.deepEqual(branded.map((clip) => clip.video_type), ["intro", "outro"], "the dropzone's intro and outro are cut in");
  for (const clip of branded) assert.match(clip.path, new RegExp(`/${clip.video_type}s/${clip.video_type}_[0-9a-f]+\\.mp4$`));
  assert.match(options.logo_path ?? "", /\/logos\/dz_logo_[0-9a-f]+\.png$/, "the dropzone's logo is drawn over the video");
  // The music is in the render: the core's audio-energy reading finds sound, though the jump clip had none.
  const sound = JSON.parse(execFileSync(server, ["invoke", "detect_canopy_speech", JSON.stringify({ videoPath: item.output_path })],
    { env: { ...process.env, ...day.env }, encoding: "utf8" }));
  assert.equal(sound.audio_present, true, `the render has sound: ${JSON.stringify(sound)}`);
  assert.ok(sound.samples_analyzed > 0);

  const total = (delivered - inserted) / 1000;
  const rendering = ((renderEnded ?? delivered) - (renderStarted ?? inserted)) / 1000;
  // The bench line: ours is the operator's wait, peer the render inside it, ratio the render's share.
  console.log(`dropzone_card_to_delivered_s: ours=${total.toFixed(1)} peer=${rendering.toFixed(1)} `
    + `ratio=${(rendering / total).toFixed(2)} (peer: render time; ratio: its share of card inserted to delivered)`);
  assert.deepEqual(day.problems, []);
} finally {
  await day.close();
}
console.log("dropzone happy path browser test passed");
