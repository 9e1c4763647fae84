// Trims made by hand in the real page, against the real core and the
// development service: with Liam's jump open, the operator moves IN by
// keyboard; Sofia's card arriving (another customer's) leaves that IN alone.
// Changing the music with "Keep trims" keeps the drop on the kept cut's
// exit. The day sidebar's "Auto-Edit & Queue All" then queues Liam as he
// was trimmed, says so, and the render job the service records carries the
// hand-made IN and the music's start.
//
//   node dropzone_hand_trims.test.mjs <sorvane-make-fixture> <sorvane-dev-service> <sorvane> serve
//
// Exits 77 (skipped) only when chromium, playwright-core, ffmpeg or qrencode is missing.
import assert from "node:assert/strict";
import { DEMO_CODES, eventually, openDropzoneDay } from "./dropzone_session.mjs";

const [fixture, service, server, ...serverArgs] = process.argv.slice(2);
const LIAM = "Liam Virtanen";
const SOFIA = "Sofia Jensen";
const near = (a, b) => typeof a === "number" && typeof b === "number" && Math.abs(a - b) < 0.01;

const day = await openDropzoneDay({ fixture, service, server, serverArgs }, { prefix: "sorvane-day-trims-" });
try {
  const page = day.page;
  // A 12 s ride up puts the exit far enough in for IN to move by hand before it.
  const footage = (name, seed) => ({ code: DEMO_CODES[name], jump: { plane: 12, freefall: 10, canopy: 6, seed }, landing: false });
  const liamCard = day.world.makeCard("GOPRO_L", { customers: [footage(LIAM, 1)] });
  const sofiaCard = day.world.makeCard("GOPRO_S", { customers: [footage(SOFIA, 2)] });

  const rowOf = (name) => page.getByRole("complementary", { name: "Customers" })
    .getByRole("button", { name: new RegExp(`${name}.*\\d+ clips? · `) });
  /** Liam's jump clip open in the editor, cut, copied and settled. */
  const liamJumpOpen = () => page.waitForFunction((name) => {
    const state = window.sorvaneStore.getState();
    const jump = state.importedVideos.find((clip) => clip.customer?.name === name && clip.video_type === "skydive");
    return !!jump && state.video?.path === jump.path && state.autoEditSummary != null && !state.isProcessing &&
      state.importedVideos.filter((clip) => clip.customer?.name === name).every((clip) => !clip.original_path || clip.safe_copy_verified);
  }, LIAM, { timeout: 240000, polling: 250 });
  const liam = () => page.evaluate((name) => {
    const state = window.sorvaneStore.getState();
    const jump = state.importedVideos.find((clip) => clip.customer?.name === name && clip.video_type === "skydive");
    return { path: jump?.path, clipIn: jump?.trim_in, open: state.video?.path === jump?.path, markerIn: state.markers.trim_in };
  }, LIAM);

  await day.insertCard(liamCard);
  await rowOf(LIAM).waitFor({ timeout: 180000 });
  await rowOf(LIAM).click();
  await liamJumpOpen();
  const automatic = await liam();

  // IN moved by keyboard: the playhead 10 s on, then I.
  await page.keyboard.press("Shift+ArrowRight");
  await page.keyboard.press("Shift+ArrowRight");
  await page.keyboard.press("i");
  const trimmed = await liam();
  assert.ok(!near(trimmed.markerIn, automatic.markerIn), `IN moves by hand (${automatic.markerIn} → ${trimmed.markerIn})`);

  // Another customer's card arrives and joins the day; once it is copied
  // and processed, Liam's IN is still the one set by hand.
  await day.insertCard(sofiaCard);
  await page.waitForFunction((name) => {
    const state = window.sorvaneStore.getState();
    const own = state.importedVideos.filter((clip) => clip.customer?.name === name);
    return own.length > 0 && own.every((clip) => !clip.original_path || clip.safe_copy_verified) && !state.isProcessing &&
      state.autoEditSummary != null;
  }, SOFIA, { timeout: 240000, polling: 250 });
  let after = await liam();
  if (!after.open) {
    await rowOf(LIAM).click();
    await liamJumpOpen();
    after = await liam();
  }
  assert.ok(near(after.markerIn, trimmed.markerIn), `the editor keeps the hand-made IN ${trimmed.markerIn} (now ${after.markerIn})`);
  assert.ok(near(after.clipIn, trimmed.markerIn), `Liam's clip keeps the hand-made IN ${trimmed.markerIn} (now ${after.clipIn})`);

  // Another track, keeping the trims: the edit stays and the drop stays on its exit.
  const trackBefore = await page.evaluate(() => window.sorvaneStore.getState().selectedTrack?.id);
  await page.getByRole("complementary", { name: "Edit settings" }).getByRole("button", { name: "Change" }).click();
  await page.getByRole("dialog", { name: "Select Music" }).getByRole("button", { name: "Select", exact: true }).first().click();
  await page.getByText(/^Re-cutting to .* rebuilds the edit and discards your manual trims\.$/).waitFor({ timeout: 10000 });
  await page.getByRole("button", { name: "Keep trims" }).click();
  const kept = await page.evaluate(() => {
    const state = window.sorvaneStore.getState();
    return { track: state.selectedTrack, sync: state.musicSync };
  });
  assert.notEqual(kept.track?.id, trackBefore, "the new track is chosen");
  await page.getByText(/^Drop: \d+:\d\d\.\d\d in the edit$/).waitFor({ timeout: 5000 });
  assert.ok(near(kept.sync?.music_start_offset, kept.track.drop_time - kept.sync?.drop_lands_at),
    `the new track's drop lands on the kept exit (${JSON.stringify(kept.sync)})`);
  assert.ok(near((await liam()).clipIn, trimmed.markerIn), "Keep trims keeps the hand-made IN");

  // The batch from the sidebar queues Liam as trimmed and says so.
  const outcome = await day.queueAll();
  assert.match(outcome, new RegExp(`kept as trimmed by hand: ${LIAM}`), `the batch says Liam was kept as trimmed (${outcome})`);

  let item;
  await eventually("Liam's render in the queue", async () => {
    item = (await day.storedQueue()).find((entry) => entry.customer?.name === LIAM);
    return item !== undefined;
  }, 60000);
  const queuedJump = item.source_clips.find((clip) => clip.path === trimmed.path);
  assert.ok(near(queuedJump?.trim_in, trimmed.markerIn), `the queued edit keeps IN ${trimmed.markerIn} (${queuedJump?.trim_in})`);
  assert.equal(typeof item.music_start_offset, "number", "the render starts the music where its drop meets the exit");
  const liamId = item.customer.id;
  let job;
  await eventually("the service's render job for Liam", async () => {
    job = (await day.serviceState()).render_jobs.find((entry) => entry.customer_id === liamId);
    return job !== undefined;
  }, 30000);
  const jobJump = job.clips_data.find((clip) => clip.path === trimmed.path);
  assert.ok(near(jobJump?.trim_in, trimmed.markerIn), `the render job's trim_in is the hand-made IN (${jobJump?.trim_in})`);
  assert.equal(typeof job.music_data.music_start_offset, "number", "the render job carries the music's start");
  assert.deepEqual(day.problems, []);
} finally {
  await day.close();
}
console.log("dropzone hand trims browser test passed");
