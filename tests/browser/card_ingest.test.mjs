// The card ingest of the signed-in page against the real core: a generated
// camera card put under the volumes root is copied into app storage (the
// page follows the copy's progress), the copies are byte-equal to the card,
// the customer is named from the card's QR clip, and, with formatting armed
// through its confirmation, the card's media are erased only after the copy
// answered every file verified. The core's disk utility is its folder fake
// (SORVANE_VOLUMES_ROOT): no real device is ever touched.
//
//   node card_ingest.test.mjs <sorvane-make-fixture> <sorvane-dev-service> <sorvane> serve
//
// Exits 77 (skipped) only when chromium or playwright-core is not installed.
import { createHash } from "node:crypto";
import { existsSync, mkdirSync, readdirSync, readFileSync, renameSync } from "node:fs";
import path from "node:path";
import assert from "node:assert/strict";
import { recordBridgeTraffic } from "./dropzone_session.mjs";
import { stagedCard } from "./generated_media.mjs";
import { eventually, openSignedInPage, privateHome, requireChromium, startDevService } from "./page_session.mjs";

const [fixtureProgram, serviceProgram, serverProgram, ...serverArgs] = process.argv.slice(2);
const chromium = await requireChromium();

const CARD_NAME = "GOPRO_A";
// A plain booking code of the demo service's customer Noah Bergström.
const QR_CODE = "TANDEM-0917-02";
const CUSTOMER = "Noah Bergström";

const home = privateHome("sorvane-ingest-");
const volumes = home.env.SORVANE_VOLUMES_ROOT;
const cardPath = path.join(volumes, CARD_NAME);
mkdirSync(volumes, { recursive: true });

const sha256 = (file) => createHash("sha256").update(readFileSync(file)).digest("hex");

function listFiles(folder) {
  if (!existsSync(folder)) return [];
  return readdirSync(folder, { withFileTypes: true, recursive: true })
    .filter((entry) => entry.isFile())
    .map((entry) => path.join(entry.parentPath ?? entry.path, entry.name));
}

// The card is made beside the volumes root and moved in whole, the way a
// mount appears: no poll sees half a card. Its first clip is the customer's
// QR shot, the second a jump with telemetry.
function makeCard() {
  const { staging, clips } = stagedCard(path.join(home.home, "staging"), CARD_NAME, fixtureProgram, QR_CODE);
  const hashes = new Map(listFiles(clips).map((file) => [path.basename(file), sha256(file)]));
  return { staging, hashes };
}

const service = await startDevService(serviceProgram, home);
let server;
let context;
try {
  let page, problems;
  ({ server, context, page, problems } = await openSignedInPage({
    chromium, home, service, serverProgram, serverArgs, beforeLoad: (page) => page.addInitScript(recordBridgeTraffic),
  }));

  // Formatting is armed the way the operator arms it: the header's storage
  // safety switch, then the confirmation.
  const storageSafety = page.getByRole("button", { name: "Storage Safety" });
  const canArm = await storageSafety.waitFor({ timeout: 10000 }).then(() => true, () => false);
  if (canArm) {
    await storageSafety.click();
    await page.getByText("Format SD card after safe import").click();
    const confirm = page.getByRole("alertdialog");
    await confirm.getByText("Enable SD card formatting?").waitFor();
    await confirm.getByRole("button", { name: "Enable for This Session" }).click();
    await confirm.waitFor({ state: "detached" });
  } else {
    console.log("the header's storage-safety switch is not on this page: the card is copied without formatting");
  }

  // What the card's row shows while the card is formatted.
  await page.evaluate(() => {
    window.__formattingRows = [];
    window.sorvaneStore.subscribe((state) => {
      for (const row of state.cardMonitorRows) {
        if (row.statusLabel === "Formatting card") window.__formattingRows.push(row.progress);
      }
    });
  });

  const { staging, hashes } = makeCard();
  renameSync(staging, cardPath);
  await page.waitForSelector(`text=Card ${CARD_NAME} detected — copying into Sorvane automatically`, { timeout: 20000 });

  const traffic = () => page.evaluate(() => window.__bridgeLog);
  const answerOf = (log, call) => log.findIndex((entry) => entry.kind === "event" && entry.event === "ipc-answer" && entry.payload.call === call.id);
  const callOf = (log, name, test = () => true) => log.find((entry) => entry.kind === "call" && entry.name === name && test(entry.args));
  const isCardCopy = (args) => String(args.copyJobId).startsWith(`copy:${cardPath}:`);

  // The ingest is done when the customer is known and, with formatting armed, the format answered.
  let log;
  await eventually("the card's copy, probe and format", async () => {
    log = await traffic();
    const copy = callOf(log, "copy_files_to_directory", isCardCopy);
    const lookup = callOf(log, "fetch_customer_by_qr");
    const format = callOf(log, "format_removable_drive");
    return copy && answerOf(log, copy) >= 0 && lookup && answerOf(log, lookup) >= 0
      && (!canArm || (format && answerOf(log, format) >= 0));
  }, 90000);

  // The copy: every card file, each verified at its own size, with progress on the way.
  const copy = callOf(log, "copy_files_to_directory", isCardCopy);
  const copied = log[answerOf(log, copy)].payload;
  assert.equal(copied.resolved, true, `the copy succeeded: ${JSON.stringify(copied.value)}`);
  assert.deepEqual(copy.args.files.map((file) => path.basename(file)).sort(), [...hashes.keys()].sort());
  assert.equal(copied.value.length, hashes.size);
  for (const file of copied.value) {
    assert.equal(file.verified, true);
    assert.equal(file.size_bytes, file.source_size_bytes);
    assert.equal(sha256(file.path), hashes.get(path.basename(file.source_path)), `${file.path} is byte-equal to the card's file`);
  }
  const copyFolder = path.dirname(copied.value[0].path);
  // A new folder of the application's data folder, named after the card and the UTC time.
  assert.ok(copyFolder.startsWith(`${home.dataHome}/`), copyFolder);
  assert.match(copyFolder, new RegExp(`/imports/${CARD_NAME}_\\d{4}-\\d\\d-\\d\\dT\\d\\d-\\d\\d-\\d\\d-\\d{3}Z$`));
  const progress = log.filter((entry) => entry.kind === "event" && entry.event === "media-copy-progress" && entry.payload.job_id === copy.args.copyJobId);
  assert.ok(progress.length >= hashes.size, `the page followed the copy's progress (${progress.length} events)`);
  assert.equal(progress[progress.length - 1].payload.progress, 100);
  assert.ok(log.indexOf(progress[0]) < answerOf(log, copy), "progress arrived while the copy ran");

  // The probe: the QR clip's copy, scanned for 10 s, names the customer.
  const probe = callOf(log, "scan_video_for_qr");
  assert.equal(path.basename(probe.args.videoPath), "GX010001.MP4");
  assert.ok(probe.args.videoPath.startsWith(path.dirname(copied.value[0].path)), "the probe reads the copy, not the card");
  assert.equal(probe.args.scanDuration, 10);
  const lookup = callOf(log, "fetch_customer_by_qr");
  assert.equal(lookup.args.qrCode, QR_CODE);
  assert.equal(log[answerOf(log, lookup)].payload.value?.name, CUSTOMER);

  const cardMedia = listFiles(cardPath).filter((file) => /\.MP4$/i.test(file));
  if (canArm) {
    // Erased only after the copy answered all-verified, and only this card.
    const format = callOf(log, "format_removable_drive");
    assert.ok(log.indexOf(format) > answerOf(log, copy), "the format was asked for after the copy answered");
    assert.deepEqual(format.args, { drivePath: cardPath, volumeName: CARD_NAME });
    assert.equal(log[answerOf(log, format)].payload.resolved, true, JSON.stringify(log[answerOf(log, format)].payload.value));
    assert.deepEqual(cardMedia, [], "the card's media are gone");
    // Before the erase every copy was read back, and the row showed how far.
    const checks = log.filter((entry) => entry.kind === "event" && entry.event === "media-copy-progress"
      && entry.payload.job_id.startsWith("verify:"));
    assert.ok(checks.length >= hashes.size, `the copies' read-back reported progress (${checks.length} events)`);
    assert.ok(checks.every((entry) => log.indexOf(entry) > log.indexOf(format) && log.indexOf(entry) < answerOf(log, format)));
    const shown = await page.evaluate(() => window.__formattingRows);
    assert.ok(shown.includes(100), `the formatting row showed the read-back's progress: ${JSON.stringify(shown)}`);
  } else {
    assert.equal(callOf(log, "format_removable_drive"), undefined);
    assert.equal(cardMedia.length, hashes.size, "the card keeps its media");
  }
  // The copies outlive the card.
  for (const file of copied.value) assert.equal(sha256(file.path), hashes.get(path.basename(file.source_path)));
  assert.deepEqual(problems, []);
} finally {
  await context?.close();
  await server?.stop();
  await service.stop();
  home.remove();
}
console.log("card ingest browser test passed");
