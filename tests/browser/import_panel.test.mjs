// The import panel of the signed-in page against the real core and the
// development service: a folder chosen through the header's Import menu
// (the open dialog answered by the test) is matched to its customer by the
// booking's QR code and listed under that customer in the day sidebar; a
// second generated card of the same customer then joins the day on its own
// as their second camera, and the card strip reads it as in the day.
//
//   node import_panel.test.mjs <sorvane-make-fixture> <sorvane-dev-service> <sorvane> serve --test-controls
//
// Exits 77 (skipped) only when chromium, playwright-core, ffmpeg or qrencode
// is not installed.
import { mkdirSync } from "node:fs";
import path from "node:path";
import assert from "node:assert/strict";
import { jumpClip, qrClip, requireMediaTools, stagedCard } from "./generated_media.mjs";
import {
  demoSignInToken, openChromium, presetDialogAnswer, privateHome, requireChromium, startDevService, startServer,
} from "./page_session.mjs";

const [fixtureProgram, serviceProgram, serverProgram, ...serverArgs] = process.argv.slice(2);
const chromium = await requireChromium();
requireMediaTools();

// A plain booking code of the demo service's customer Noah Bergström.
const QR_CODE = "TANDEM-0917-02";
const CUSTOMER = "Noah Bergström";
const SECOND_CARD = "GOPRO_B";
// Long enough to be kept as the customer's interview, not dropped as a short QR shot.
const QR_SECONDS = 20;

const home = privateHome("sorvane-import-");
const volumes = home.env.SORVANE_VOLUMES_ROOT;
mkdirSync(volumes, { recursive: true });
const folder = path.join(home.home, "Footage", "Tandem 12");
mkdirSync(folder, { recursive: true });
qrClip(path.join(folder, "GX010001.MP4"), QR_CODE, QR_SECONDS);
jumpClip(fixtureProgram, path.join(folder, "GX010002.MP4"));
const card = stagedCard(path.join(home.home, "staging"), SECOND_CARD, fixtureProgram, QR_CODE, QR_SECONDS);

const service = await startDevService(serviceProgram, home);
let server;
let context;
try {
  const token = await demoSignInToken(service);
  server = await startServer(serverProgram, serverArgs, { ...home.env, SORVANE_API_URL: service.url, SORVANE_HARNESS_TOKEN: token });
  let page;
  ({ context, page } = await openChromium(chromium, home.home));
  const problems = [];
  page.on("pageerror", (error) => problems.push(String(error)));
  await page.goto(server.url);
  const header = page.locator('[data-screen="header"]');
  await header.waitFor({ timeout: 20000 });
  const panel = page.locator('[data-screen="import"]');
  await panel.getByText("Ready to edit").waitFor({ timeout: 20000 });

  // A batch of one customer selects that customer, and the editor takes
  // over; the header's Home brings the panel back (the customer stays the
  // one being edited).
  const backToPanel = async () => {
    await page.locator('[data-screen="editor"]').waitFor({ timeout: 30000 }).catch(() => {});
    await header.getByTitle("Home").click();
    await panel.waitFor({ state: "visible" });
  };

  const importMenu = header.getByRole("button", { name: "Import" });
  // Import → Select Folder, the folder dialog answered with the footage folder.
  await presetDialogAnswer(page, folder);
  await importMenu.click();
  await page.getByRole("menuitem", { name: "Select Folder" }).click();

  // Every clip matched to the booking: no clip is left for hand assignment.
  // The editor may take over once the customer is selected; the panel
  // stays in the page, only hidden.
  await panel.getByText("2 clips imported", { exact: true }).waitFor({ state: "attached", timeout: 120000 });
  assert.equal(await panel.getByText("Imported Videos").count(), 0, "no clip is left without its customer");
  // The day sidebar lists the clips under their customer.
  await page.getByRole("complementary", { name: "Customers" })
    .getByRole("button", { name: new RegExp(`${CUSTOMER}.*\\d+ clips? · `) }).waitFor({ timeout: 20000 });

  // Back on the panel, the second card of the same customer arrives.
  await backToPanel();
  await panel.getByText("2 clips imported", { exact: true }).waitFor();
  card.insert(volumes);
  await page.getByText(`Card ${SECOND_CARD} detected — copying into Sorvane automatically`).waitFor({ timeout: 20000 });
  // Copied, verified and probed: its QR names the customer being edited,
  // so it joins the day on its own as that customer's further camera: four
  // clips, all his.
  await panel.getByText("4 clips imported", { exact: true }).waitFor({ state: "attached", timeout: 120000 });
  assert.equal(await panel.getByText("Imported Videos").count(), 0);
  // In the day now, the card is no longer offered to open; it can be ejected.
  await backToPanel();
  const secondCard = panel.getByRole("group", { name: SECOND_CARD, exact: true });
  await secondCard.getByText(`${SECOND_CARD}: in the day`).waitFor({ timeout: 20000 });
  await secondCard.getByRole("button", { name: `Eject ${SECOND_CARD}` }).waitFor();
  assert.equal(await secondCard.getByRole("button", { name: `Open ${SECOND_CARD}`, exact: true }).count(), 0);
  assert.deepEqual(problems, []);
} finally {
  await context?.close();
  await server?.stop();
  await service.stop();
  home.remove();
}
console.log("import panel browser test passed");
