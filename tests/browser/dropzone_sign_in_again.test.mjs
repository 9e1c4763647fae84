// The day survives a Sign Out and a restart, in the real page against the
// real core and the development service. Two camera cards are copied in (the
// first shown as the import, the second added to the day by itself); the
// operator signs out and in again, and later Sorvane starts again: both
// times every card still reads as copied and in the day, nothing offers to
// copy it, nothing copies it a second time, and no "Copying 0 cards"
// spinner turns. A customer whose video is rendered and waits to be sent
// opens their row in the queue when picked in the day list, never an empty
// import screen.
//
//   node dropzone_sign_in_again.test.mjs <sorvane-make-fixture> <sorvane-dev-service> <sorvane> serve
//
// Exits 77 (skipped) only when chromium, playwright-core, ffmpeg or qrencode is missing.
import { createServer } from "node:net";
import path from "node:path";
import assert from "node:assert/strict";
import { bridge, DEMO_CODES, DEMO_EMAIL, DEMO_PASSWORD, eventually, openDropzoneDay } from "./dropzone_session.mjs";

const [fixture, service, server, ...serverArgs] = process.argv.slice(2);
const DETECTED = "Detected — open Import to copy";

// A free loopback port for both runs of the core, so the page keeps its origin and its stored day.
const port = await new Promise((resolve) => {
  const probe = createServer().listen(0, "127.0.0.1", () => {
    const { port: free } = probe.address();
    probe.close(() => resolve(free));
  });
});

const day = await openDropzoneDay({ fixture, service, server, serverArgs }, { prefix: "sorvane-day-sign-in-", port, seedQueue: [] });
try {
  const page = day.page;
  const sidebar = page.getByRole("complementary", { name: "Customers" });

  // Liam's video was rendered earlier today and waits to be sent.
  const liam = await day.customer("Liam Virtanen");
  const waiting = {
    id: "render_1765000000000_waiting", customer: liam, source_clips: [], clips: [], duck_intro: false, filming_mode: "handcam",
    canopy_start_secs: null, canopy_end_secs: null, ending_style: "fade_black", clip_transitions: [], replay_clip_index: -1,
    replay_at_secs: 0, replay_slomo_secs: 0, replay_speed: 0.5, slomo_style: 0, social_enabled: false, stills_enabled: false,
    output_path: path.join(day.home.home, "Liam_Virtanen.mp4"), status: "Complete", progress: 100,
    created_at: new Date().toISOString(), completed_at: new Date().toISOString(), imported_photos: [], selected_photos: [],
  };
  await page.evaluate((item) => window.sorvaneStore.setState((state) => ({ renderQueue: [...state.renderQueue, item] })), waiting);

  // Picked in the day list, Liam opens his row in the queue.
  await sidebar.getByRole("button", { name: new RegExp(liam.name) }).click();
  const queueScreen = page.locator('[data-screen="queue"]');
  await queueScreen.waitFor({ state: "visible", timeout: 10000 });
  await queueScreen.locator(`[data-render="${waiting.id}"][aria-current="true"]`).waitFor({ timeout: 10000 });
  assert.equal(await page.locator('[data-screen="import"]').isVisible(), false, "no empty import screen");
  await page.getByTitle("Home").click();

  // Two cards: Noah's is shown as the import, Sofia's joins the day by itself.
  const footage = (name, seed) => ({ code: DEMO_CODES[name], jump: { plane: 4, freefall: 8, canopy: 4, seed }, landing: false });
  const first = day.world.makeCard("GOPRO_A", { customers: [footage("Noah Bergström", 1)] });
  const second = day.world.makeCard("GOPRO_B", { customers: [footage("Sofia Jensen", 2)] });
  await day.insertCard(first);
  await sidebar.getByRole("button", { name: /Noah Bergström.*\d+ clips? · / }).waitFor({ timeout: 180000 });
  await page.getByTitle("Home").click();
  await day.insertCard(second);
  await day.seeText(`${second.name} added to the day automatically.`, 180000);
  await page.waitForFunction(() => !window.sorvaneStore.getState().isProcessing, null, { timeout: 240000, polling: 250 });

  const copiesOf = async (card) => bridge.calls(await day.traffic(), "copy_files_to_directory")
    .filter((call) => String(call.args.copyJobId).startsWith(`copy:${path.join(day.world.volumes, card.name)}:`)).length;
  const copiesBefore = [await copiesOf(first), await copiesOf(second)];
  assert.deepEqual(copiesBefore, [1, 1], "each card is copied once");

  /** Every card reads as copied: no card offered for copying, none copied again, no spinner over nothing. */
  async function cardsKnownAsCopied(when, copiesSoFar) {
    // Past a drive poll or two, so anything that would start a copy has started.
    await new Promise((resolve) => setTimeout(resolve, 12000));
    await page.getByTitle("Home").click();
    const shown = await page.locator("body").innerText();
    assert.ok(!shown.includes(DETECTED), `${when}: no card reads "${DETECTED}"`);
    assert.ok(!/copying 0 cards/i.test(shown), `${when}: no "Copying 0 cards"`);
    for (const card of [first, second]) {
      assert.equal(await page.getByRole("button", { name: new RegExp(`^Import from ${card.name}`) }).count(), 0,
        `${when}: ${card.name} is not offered for copying`);
      assert.equal(await page.getByRole("button", { name: `Import ${card.name}` }).count(), 0);
    }
    assert.deepEqual([await copiesOf(first), await copiesOf(second)], copiesSoFar, `${when}: no card is copied again`);
    // Each card in its slot says it is copied: in the day, or safe to pull with its copy to open.
    for (const card of [first, second]) {
      const entry = page.locator('[data-screen="import"]').getByRole("group", { name: card.name, exact: true });
      await eventually(`${when}: ${card.name} to read as copied`, async () => /In the day|Safe to pull/.test(await entry.first().innerText()), 20000);
    }
  }

  /**
   * Signs in by the form when the page asks (Sign Out ended the session the
   * automation hook signed in with), then waits for the signed-in layout.
   */
  async function signInWhenAsked() {
    const signInForm = page.locator('input[placeholder="Email"]');
    const deadline = Date.now() + 15000;
    while (Date.now() < deadline && (await signInForm.count()) === 0) await new Promise((resolve) => setTimeout(resolve, 250));
    if (await signInForm.count() > 0) {
      await page.fill('input[placeholder="Email"]', DEMO_EMAIL);
      await page.fill('input[placeholder="Password"]', DEMO_PASSWORD);
      await page.click('button[type="submit"]');
    }
    await page.waitForSelector('[data-screen="header"]', { timeout: 30000 });
  }

  // Sign Out, and in again.
  await page.locator(".header-user").click();
  await page.getByRole("menuitem", { name: "Sign Out" }).click();
  await signInWhenAsked();
  await cardsKnownAsCopied("after signing in again", copiesBefore);

  // Sorvane starts again: the page's new run on the same origin.
  await day.restartCore({ signedIn: false });
  await signInWhenAsked();
  await cardsKnownAsCopied("after a restart", [0, 0]);
  assert.deepEqual(day.problems, []);
} finally {
  await day.close();
}
console.log("dropzone sign-in again browser test passed");
