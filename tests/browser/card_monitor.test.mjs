// The card monitor of the signed-in page against the real core's drive
// detection: a camera card put under the volumes root while the page runs is
// detected by the next drive poll, and its automatic copy is announced.
//
//   node card_monitor.test.mjs <sorvane-make-fixture> <sorvane-dev-service> <sorvane> serve
//
// Exits 77 (skipped) only when chromium or playwright-core is not installed.
import { execFileSync } from "node:child_process";
import { existsSync, mkdirSync, readFileSync, renameSync } from "node:fs";
import path from "node:path";
import assert from "node:assert/strict";
import { eventually, openSignedInPage, privateHome, requireChromium, startDevService } from "./page_session.mjs";

const [fixtureProgram, serviceProgram, serverProgram, ...serverArgs] = process.argv.slice(2);
const chromium = await requireChromium();

const CARD_NAME = "GOPRO_A";

const home = privateHome("sorvane-cards-");
const volumes = home.env.SORVANE_VOLUMES_ROOT;
mkdirSync(volumes, { recursive: true });
const logHas = (line) => eventually(`"${line}" in the log`, () =>
  existsSync(home.logFile) && readFileSync(home.logFile, "utf8").includes(line), 20000);

// The card is made beside the volumes root and moved in whole, the way a
// mount appears: no poll sees half a card.
function makeCard() {
  const staging = path.join(home.home, "staging", CARD_NAME);
  const clips = path.join(staging, "DCIM", "100GOPRO");
  mkdirSync(clips, { recursive: true });
  for (const name of ["GX010001.MP4", "GX010002.MP4"]) {
    execFileSync(fixtureProgram, [path.join(clips, name), "--size", "160x90", "--fps", "10",
      "--plane", "1", "--freefall", "2", "--canopy", "1", "--no-audio"], { stdio: "ignore" });
  }
  return staging;
}

const service = await startDevService(serviceProgram, home);
let server;
let context;
try {
  let polls = 0;
  let page, problems;
  ({ server, context, page, problems } = await openSignedInPage({
    chromium, home, service, serverProgram, serverArgs,
    beforeLoad: (page) => page.on("request", (request) => {
      if (new URL(request.url()).pathname === "/ipc/detect_removable_drives") polls += 1;
    }),
  }));
  await logHas("[frontend] drive poll: none");

  const staging = makeCard();
  const pollsBefore = polls;
  renameSync(staging, path.join(volumes, CARD_NAME));

  await page.waitForSelector(`text=Card ${CARD_NAME} detected — copying into Sorvane automatically`, { timeout: 20000 });
  assert.ok(polls - pollsBefore <= 1, `the card was seen by the first poll after it appeared (${polls - pollsBefore} polls)`);
  await logHas(`[frontend] drive poll: ${path.join(volumes, CARD_NAME)}*`);
  assert.deepEqual(problems, []);
} finally {
  await context?.close();
  await server?.stop();
  await service.stop();
  home.remove();
}
console.log("card monitor browser test passed");
