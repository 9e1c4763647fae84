// A day of three customers, in the real page against the real core and the
// development service. Each customer has an outside camera's card with its
// own photos; one handcam card holds two customers' jumps, each after its
// own QR code, and arrives after the first outside card. Every card joins
// the day by itself. The operator waits on the Queue and runs the day
// sidebar's "Auto-Edit & Queue All": one render per customer, each with
// every camera that filmed them and nothing of anyone else's, and the
// Queue stays in view. The first customer is sent from the row (with the
// photo review), the rest by "Send All": each customer is delivered once,
// unforced, with exactly their own card's photos.
//
//   node dropzone_day_card.test.mjs <sorvane-make-fixture> <sorvane-dev-service> <sorvane> serve
//
// Exits 77 (skipped) only when chromium, playwright-core, ffmpeg or qrencode is missing.
import { execFileSync } from "node:child_process";
import { readFileSync } from "node:fs";
import path from "node:path";
import assert from "node:assert/strict";
import { DEMO_CODES, eventually, openDropzoneDay, queueReadings, untilDone } from "./dropzone_session.mjs";

const [fixture, service, server, ...serverArgs] = process.argv.slice(2);
const CUSTOMERS = ["Noah Bergström", "Liam Virtanen", "Sofia Jensen"];
const ON_HANDCAM = CUSTOMERS.slice(0, 2);

const day = await openDropzoneDay({ fixture, service, server, serverArgs }, { prefix: "sorvane-day-daycard-" });
try {
  const page = day.page;
  // Jumps of more than 30 s, so that the telemetry of every jump is read.
  const jump = (seed, spin) => ({ plane: 10, freefall: 10, canopy: 10, seed, spin });
  const outside = CUSTOMERS.map((name, index) => day.world.makeCard(`GOPRO_OUT${index + 1}`, {
    // A landing clip too: the outside camera's card holds more clips than the handcam's.
    customers: [{ code: DEMO_CODES[name], jump: jump(index + 1, 0.1), landing: { seconds: 2 }, photos: 2, photoSeed: 3 * index + 2 }],
  }));
  const handcam = day.world.makeCard("GOPRO_HAND", {
    customers: ON_HANDCAM.map((name, index) => ({ code: DEMO_CODES[name], jump: jump(index + 5), landing: false })),
  });
  const cardOf = new Map(CUSTOMERS.map((name, index) => [name, outside[index]]));
  // Each customer's own files, by card and name; their photos' bytes.
  const filesOf = (card, shot) => Object.values(shot.files).flat().map((file) => `${card.name}/${path.basename(file)}`);
  const own = new Map(CUSTOMERS.map((name) => [name, new Set(filesOf(cardOf.get(name), cardOf.get(name).shots[0]))]));
  ON_HANDCAM.forEach((name, index) => filesOf(handcam, handcam.shots[index]).forEach((file) => own.get(name).add(file)));
  const photosOf = new Map(CUSTOMERS.map((name) => [name, cardOf.get(name).shots[0].files.photos.map((file) => readFileSync(file))]));
  const clipFile = (clip) => `${path.basename(path.dirname(clip.path)).replace(/_\d{4}-.*$/, "")}/${path.basename(clip.path)}`;

  // The first outside card opens the day and, alone, reads as the outside
  // camera by its freefall; the handcam card and the other outside cards follow.
  await day.insertCard(outside[0]);
  await page.waitForFunction(({ card, name }) => {
    const state = window.sorvaneStore.getState();
    const id = state.importedVideos.find((clip) => clip.path.includes(`/${card}_`) && clip.customer?.name === name)?.customer.id;
    return id !== undefined && state.filmingModeByCustomer[id] === "outside" && !state.isProcessing;
  }, { card: outside[0].name, name: CUSTOMERS[0] }, { timeout: 180000, polling: 250 });
  for (const card of [handcam, outside[1], outside[2]]) await day.insertCard(card);
  const everyCard = [...outside, handcam].map((card) => card.name);
  // The operator waits until every card's clips are in the day, each matched to its customer.
  await page.waitForFunction((cards) => {
    const state = window.sorvaneStore.getState();
    return cards.every((card) => state.importedVideos.some((clip) => clip.path.includes(`/${card}_`))) &&
      state.importedVideos.every((clip) => clip.customer) && !state.isProcessing;
  }, everyCard, { timeout: 480000, polling: 250 });

  // The walk checks cameras, photos and deliveries, not the 9:16 reel: the
  // reel is switched off for its customers, as the editor's switch does.
  await page.evaluate((names) => {
    const state = window.sorvaneStore.getState();
    const ids = new Set(state.importedVideos.filter((clip) => names.includes(clip.customer?.name)).map((clip) => clip.customer.id));
    for (const id of ids) state.setRenderExtras(id, { vertical: false });
  }, CUSTOMERS);

  // The operator waits on the Queue and runs the batch from the sidebar.
  await page.getByRole("button", { name: /^Queue/ }).click();
  const outcome = await day.queueAll(async (button) => assert.match(await button.innerText(), /\(3\)/));
  assert.equal(outcome, "3 queued", "every customer is queued, none short of a camera");

  await untilDone("every customer's render", () => queueReadings(page, CUSTOMERS, day.home), ({ items: readings }) => {
    for (const item of readings) assert.notEqual(item.status, "Failed", `${item.customer}: ${item.error}`);
    return readings.length === 3 && readings.every((item) => item.status === "Complete" && !item.stage);
  });
  let items;
  await eventually("every stored item to be complete", async () => {
    items = (await day.storedQueue()).filter((entry) => CUSTOMERS.includes(entry.customer?.name));
    return items.length === 3 && items.every((item) => item.status === "Complete" && !item.completion_stage);
  });
  assert.equal(await page.evaluate(() => window.sorvaneStore.getState().view), "queue", "the Queue stayed in view");
  assert.deepEqual(items.map((item) => item.customer.name).sort(), [...CUSTOMERS].sort(), "one render per customer");
  for (const item of items) {
    const name = item.customer.name;
    const files = item.source_clips.map(clipFile);
    for (const file of files) assert.ok(own.get(name).has(file), `${file} belongs to ${name}`);
    const cards = new Set(files.map((file) => file.split("/")[0]));
    const expected = ON_HANDCAM.includes(name) ? [cardOf.get(name).name, handcam.name] : [cardOf.get(name).name];
    assert.deepEqual([...cards].sort(), expected.sort(), `${name}'s edit holds every camera that filmed them`);
    assert.equal(item.filming_mode, ON_HANDCAM.includes(name) ? "combi" : "outside", `${name}'s edit is cut for their cameras`);
    for (const clip of item.source_clips.filter((entry) => entry.camera_source)) {
      const camera = clipFile(clip).startsWith(`${handcam.name}/`) ? "handcam" : "outside";
      assert.equal(clip.camera_source, camera, `${clipFile(clip)} is ${name}'s ${camera} camera`);
    }
  }

  // The first customer from the row, with the photo review; the others by Send All.
  const first = items.find((item) => item.customer.name === CUSTOMERS[0]);
  await page.getByTitle(`Send to ${first.customer.email}`).click({ timeout: 60000 });
  await page.getByRole("button", { name: "Send to customer" }).click({ timeout: 60000 });
  await untilDone("the first delivery", () => queueReadings(page, [first.customer.name], day.home), ({ items: [reading] }) => {
    assert.notEqual(reading?.status, "Failed", `the send failed: ${reading?.error}`);
    return reading?.sent !== null;
  });
  await page.getByRole("button", { name: "Send All" }).click();
  await untilDone("every delivery", () => queueReadings(page, CUSTOMERS, day.home), ({ items: readings }) => {
    for (const item of readings) assert.notEqual(item.status, "Failed", `the send failed: ${item.error}`);
    return readings.every((item) => item.sent !== null);
  });
  const queueAll = page.getByRole("complementary", { name: "Customers" }).getByRole("button", { name: /^Auto-Edit & Queue All/ });
  if (await queueAll.count() > 0) {
    assert.match(await queueAll.innerText(), /\(0\)$/, "the batch offers nobody whose footage is queued already");
  }
  await eventually("every stored item to be sent", async () => {
    items = (await day.storedQueue()).filter((entry) => CUSTOMERS.includes(entry.customer?.name));
    return items.every((item) => item.sent_at !== undefined);
  });

  // Each customer is delivered once, unforced, with their own video and only their own photos.
  const state = await day.serviceState();
  const served = async (url) => Buffer.from(await (await fetch(url)).arrayBuffer());
  for (const name of CUSTOMERS) {
    const customer = state.customers.find((entry) => entry.name === name);
    const item = items.find((entry) => entry.customer.name === name);
    assert.equal(customer.video_status, "delivered", name);
    const deliveries = state.deliveries.filter((entry) => entry.customer_id === customer.id);
    assert.equal(deliveries.length, 1, `${name} gets one e-mail`);
    assert.equal(deliveries[0].forced, false, `${name}'s delivery is not forced`);
    assert.ok((await served(customer.video_url)).equals(readFileSync(item.output_path)), `${name}'s video`);
    const length = JSON.parse(execFileSync(server, ["invoke", "get_video_metadata", JSON.stringify({ path: item.output_path })],
      { env: { ...process.env, ...day.env }, encoding: "utf8" })).duration;
    assert.ok(length > 10, `${name}'s video lasts ${length} s`);
    const photos = await Promise.all(customer.photo_urls.map(served));
    const expected = photosOf.get(name);
    assert.equal(photos.length, expected.length, `${name} holds ${photos.length} photos`);
    for (const photo of photos) assert.ok(expected.some((mine) => mine.equals(photo)), `a photo of ${name}'s card`);
  }
  assert.deepEqual(day.problems, []);
} finally {
  await day.close();
}
console.log("dropzone day card browser test passed");
