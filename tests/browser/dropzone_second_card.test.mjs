// A second camera card of the same customer, in the real page against the
// real core and the development service: the handicam's card is in the
// editor when the outside camera's card arrives; it joins the day by itself
// as the customer's further camera and opens the customer's editor as the
// first card did (the card strip shows it in the day, with nothing left to
// open). The operator trims the jump by hand and changes the
// music, keeping the trims when asked; one edit with both cameras, the new
// track and the hand-made trim goes to the queue.
//
//   node dropzone_second_card.test.mjs <sorvane-make-fixture> <sorvane-dev-service> <sorvane> serve
//
// Exits 77 (skipped) only when chromium, playwright-core, ffmpeg or qrencode is missing.
import path from "node:path";
import assert from "node:assert/strict";
import { DEMO_CODES, eventually, openDropzoneDay } from "./dropzone_session.mjs";

const [fixture, service, server, ...serverArgs] = process.argv.slice(2);
const CUSTOMER = "Noah Bergström";

const day = await openDropzoneDay({ fixture, service, server, serverArgs }, { prefix: "sorvane-day-second-" });
try {
  const page = day.page;
  const footage = (seed) => ({ code: DEMO_CODES[CUSTOMER], jump: { plane: 4, freefall: 8, canopy: 4, seed }, landing: false });
  const handicam = day.world.makeCard("GOPRO_A", { customers: [footage(1)] });
  const outside = day.world.makeCard("GOPRO_B", { customers: [footage(2)] });

  // The operator opens the customer once the card's clips are matched to the booking.
  const customerRow = page.getByRole("complementary", { name: "Customers" })
    .getByRole("button", { name: new RegExp(`${CUSTOMER}.*\\d+ clips? · `) });
  const openCustomer = async () => {
    await customerRow.waitFor({ timeout: 180000 });
    await customerRow.click();
    await page.getByRole("button", { name: "Add to Queue" }).waitFor({ timeout: 60000 });
  };
  await day.insertCard(handicam);
  await openCustomer();

  // Back on the import panel, the outside camera's card goes in.
  await page.getByTitle("Home").click();
  const panel = page.locator('[data-screen="import"]');
  await panel.waitFor({ state: "visible" });
  await day.insertCard(outside);
  await day.seeText(`${outside.name} added to the day automatically.`, 180000);
  // Matched, the card opens its customer as the first card did.
  await page.getByRole("button", { name: "Add to Queue" }).waitFor({ timeout: 180000 });
  assert.equal(await page.evaluate(() => window.sorvaneStore.getState().customer?.name), CUSTOMER);
  // Back home, the strip shows the card in the day, with nothing left to open.
  await page.getByTitle("Home").click();
  const outsideCard = panel.getByRole("group", { name: outside.name, exact: true });
  await outsideCard.getByText(`${outside.name}: in the day`).waitFor({ timeout: 30000 });
  assert.equal(await outsideCard.getByRole("button", { name: `Open ${outside.name}`, exact: true }).count(), 0);

  // Once the outside camera's jump is copied in and the processing pass
  // over it has ended, one edit of the customer with both cameras goes to
  // the queue.
  await page.waitForFunction((cards) => {
    const state = window.sorvaneStore.getState();
    const fromCard = (card) => state.importedVideos.filter((clip) => clip.path.includes(`/${card}_`)).length;
    return cards.every((card) => fromCard(card) > 0) && !state.isProcessing;
  }, [handicam.name, outside.name], { timeout: 240000, polling: 250 });
  await openCustomer();
  const queueButton = page.getByRole("button", { name: "Add to Queue" });
  await eventually("Add to Queue to be enabled", () => queueButton.isEnabled(), 120000);

  // The operator trims the open clip by hand (OUT 10 s after the playhead),
  // then changes the music: asked first, "Keep trims" keeps the OUT and
  // takes the new track.
  const editor = () => page.evaluate(() => {
    const state = window.sorvaneStore.getState();
    return { path: state.video?.path, out: state.markers.trim_out, track: state.selectedTrack?.id };
  });
  await page.keyboard.press("Shift+ArrowRight");
  await page.keyboard.press("Shift+ArrowRight");
  await page.keyboard.press("o");
  const trimmed = await editor();
  await page.getByRole("complementary", { name: "Edit settings" }).getByRole("button", { name: "Change" }).click();
  const picker = page.getByRole("dialog", { name: "Select Music" });
  await picker.getByRole("button", { name: "Select", exact: true }).first().click();
  await page.getByText(/^Re-cutting to .* rebuilds the edit and discards your manual trims\.$/).waitFor({ timeout: 10000 });
  await page.getByRole("button", { name: "Keep trims" }).click();
  const kept = await editor();
  assert.notEqual(kept.track, trimmed.track, "the new track is chosen");
  assert.equal(kept.out, trimmed.out, "the OUT trimmed by hand stays");
  await queueButton.click();
  let items;
  await eventually("the customer's render in the queue", async () => {
    items = (await day.storedQueue()).filter((entry) => entry.customer?.name === CUSTOMER);
    return items.length > 0;
  }, 60000);
  assert.equal(items.length, 1, "one edit for the customer");
  const [item] = items;
  assert.equal(item.filming_mode, "combi", "the edit uses both cameras");
  const cards = new Set(item.source_clips.map((clip) => path.basename(path.dirname(clip.path)).replace(/_\d{4}-.*$/, "")));
  assert.deepEqual([...cards].sort(), [handicam.name, outside.name], "the edit holds footage of both cards");
  assert.equal(item.music_track?.id, kept.track, "the edit carries the new track");
  const trimmedClip = item.source_clips.find((clip) => clip.path === kept.path);
  if (trimmedClip) assert.ok(Math.abs(trimmedClip.trim_out - kept.out) < 0.01, "the edit keeps the hand-made OUT");
  assert.deepEqual(day.problems, []);
} finally {
  await day.close();
}
console.log("dropzone second card browser test passed");
