// A day card, in the real page against the real core and the development
// service: one card holds two customers' jumps, each after its own QR code.
// The import splits the day by customer, and "Auto-Edit & Queue All" of the
// day sidebar queues one render per customer, each with only that
// customer's footage; both render.
//
//   node dropzone_day_card.test.mjs <sorvane-make-fixture> <sorvane-dev-service> <sorvane> serve
//
// Exits 77 (skipped) only when chromium, playwright-core, ffmpeg or qrencode is missing.
import path from "node:path";
import assert from "node:assert/strict";
import { DEMO_CODES, eventually, openDropzoneDay, queueReadings, untilDone } from "./dropzone_session.mjs";

const [fixture, service, server, ...serverArgs] = process.argv.slice(2);
const CUSTOMERS = ["Noah Bergström", "Liam Virtanen"];

const day = await openDropzoneDay({ fixture, service, server, serverArgs }, { prefix: "sorvane-day-daycard-" });
try {
  const page = day.page;
  const card = day.world.makeCard("GOPRO_DAY", {
    customers: CUSTOMERS.map((name, index) => ({
      // Jumps of more than 30 s, so that the telemetry of every jump is read.
      code: DEMO_CODES[name], jump: { plane: 10, freefall: 10, canopy: 10, seed: index + 1 }, landing: false,
    })),
  });
  // Each customer's own files on the card, by name.
  const own = new Map(CUSTOMERS.map((name, index) => [name, new Set(Object.values(card.shots[index].files).flat()
    .map((file) => path.basename(file)))]));

  await day.insertCard(card);
  // The day sidebar offers the batch once the card's footage is split by customer.
  const queueAll = page.getByRole("complementary", { name: "Customers" }).getByRole("button", { name: /^Auto-Edit & Queue All/ });
  await queueAll.waitFor({ timeout: 180000 });
  // The batch tells its outcome in a toast. Clicked in the moment between two
  // processing passes of the card it asks to wait; the operator closes that
  // and clicks again once the button is enabled.
  const BUSY = "Wait for the current processing to finish";
  let outcome;
  for (let attempt = 1; attempt <= 5 && (outcome === undefined || outcome === BUSY); attempt += 1) {
    await eventually("the batch button to be enabled", () => queueAll.isEnabled(), 180000);
    assert.match(await queueAll.innerText(), /\(2\)/);
    await queueAll.click();
    await eventually("the batch's outcome", async () => {
      outcome = (await day.toasts()).find((text) => text === BUSY || /^\d+ queued/.test(text));
      return outcome !== undefined;
    }, 120000);
    if (outcome === BUSY) await day.closeToast(BUSY);
  }
  assert.equal(outcome, "2 queued");

  await untilDone("both customers' renders", () => queueReadings(page, CUSTOMERS), (readings) => {
    for (const item of readings) assert.notEqual(item.status, "Failed", `${item.customer}: ${item.error}`);
    return readings.length === 2 && readings.every((item) => item.status === "Complete");
  });
  let items;
  await eventually("both stored items to be complete", async () => {
    items = (await day.storedQueue()).filter((entry) => CUSTOMERS.includes(entry.customer?.name));
    return items.length === 2 && items.every((item) => item.status === "Complete");
  });
  assert.deepEqual(items.map((item) => item.customer.name).sort(), [...CUSTOMERS].sort(), "one render per customer");
  for (const item of items) {
    const clips = item.source_clips.map((clip) => path.basename(clip.path));
    assert.ok(clips.length > 0);
    for (const clip of clips) assert.ok(own.get(item.customer.name).has(clip), `${clip} belongs to ${item.customer.name}`);
  }
  assert.deepEqual(day.problems, []);
} finally {
  await day.close();
}
console.log("dropzone day card browser test passed");
