// A camera card's road into Sorvane with formatting armed, in the real page
// against the real core and the development service:
//   format      the card is erased only after its copy answered every file
//               verified, and the operator is told it is safe to pull; the
//               card's other files (a RAW photo, separate sound) are copied
//               and verified beside the media first, never imported;
//   copy-fault  a clip changes on the card while it is copied, the copy
//               cannot verify, the card needs attention and is not erased.
// The core's disk utility is its folder fake: no real device is touched.
//
//   node dropzone_cards.test.mjs <format|copy-fault> <sorvane-make-fixture> <sorvane-dev-service> <sorvane> serve
//
// Exits 77 (skipped) only when chromium, playwright-core, ffmpeg or qrencode is missing.
import { createHash, randomBytes } from "node:crypto";
import { mkdirSync, readFileSync, writeFileSync } from "node:fs";
import path from "node:path";
import assert from "node:assert/strict";
import { bridge, DEMO_CODES, eventually, openDropzoneDay } from "./dropzone_session.mjs";

const [scenario, fixture, service, server, ...serverArgs] = process.argv.slice(2);
assert.ok(["format", "copy-fault"].includes(scenario), `unknown scenario ${scenario}`);

const CUSTOMER = "Noah Bergström";
const sha256 = (file) => createHash("sha256").update(readFileSync(file)).digest("hex");
const isMedia = (file) => /\.(MP4|JPG)$/i.test(file);

const day = await openDropzoneDay({ fixture, service, server, serverArgs }, { prefix: `sorvane-day-${scenario}-` });
try {
  const card = day.world.makeCard("GOPRO_A", {
    customers: [{
      code: DEMO_CODES[CUSTOMER],
      // A large jump clip: its copy takes long enough for a change on the card to land in it.
      jump: scenario === "copy-fault" ? { padBytes: 48 * 1024 * 1024 } : {},
      landing: { seconds: 2 },
      photos: 1,
      qrPhoto: true,
    }],
  });
  // Files on the card that are not media: the import must not show them, the format must not lose them.
  const others = scenario === "format" ? ["DCIM/100GOPRO/GOPR9001.GPR", "AUDIO/ZOOM0001.WAV"] : [];
  for (const [index, relative] of others.entries()) {
    mkdirSync(path.dirname(path.join(card.path, relative)), { recursive: true });
    writeFileSync(path.join(card.path, relative), randomBytes(4096 * (index + 1)));
  }
  const otherHashes = new Map(others.map((relative) => [relative, sha256(path.join(card.path, relative))]));
  const hashes = new Map(card.files().filter(isMedia).map((file) => [path.basename(file), sha256(file)]));
  await day.armFormatting();

  const isCardCopy = (args) => String(args.copyJobId).startsWith(`copy:${path.join(day.world.volumes, card.name)}:`);
  // The large jump clip keeps growing from the moment the card is in: its copy reads more than it measured.
  const changed = card.shots[0].files.jump;
  let stopGrowing = () => {};
  if (scenario === "copy-fault") {
    card.insert();
    stopGrowing = card.growing(path.relative(path.join(day.world.staging, card.name), changed));
    await day.seeText(`Card ${card.name} detected — copying into Sorvane automatically`, 20000);
  } else {
    await day.insertCard(card);
  }

  let log;
  await eventually("the card's copy to answer", async () => {
    log = await day.traffic();
    return bridge.answer(log, bridge.call(log, "copy_files_to_directory", isCardCopy)) !== undefined;
  }, 90000);
  stopGrowing();
  const copyCall = bridge.call(log, "copy_files_to_directory", isCardCopy);
  const copied = bridge.answer(log, copyCall);
  assert.deepEqual(copyCall.args.files.map((file) => path.basename(file)).sort(), [...hashes.keys()].sort(),
    "every clip and photo of the card is copied");

  if (scenario === "format") {
    assert.equal(copied.resolved, true, `the copy succeeded: ${JSON.stringify(copied.value)}`);
    assert.equal(copyCall.args.includeCardFiles, true, "the card's copy takes its other files too");
    assert.equal(copied.value.length, hashes.size, "only the media are answered, and imported");
    for (const relative of others) {
      const copy = path.join(copyCall.args.destinationDir, "card_files", relative);
      assert.equal(sha256(copy), otherHashes.get(relative), `${relative} is copied beside the media`);
    }
    for (const file of copied.value) {
      assert.equal(file.verified, true);
      assert.equal(sha256(file.path), hashes.get(path.basename(file.source_path)), `${file.path} equals the card's file`);
    }
    await eventually("the card's format to answer", async () => {
      log = await day.traffic();
      return bridge.answer(log, bridge.call(log, "format_removable_drive")) !== undefined;
    }, 60000);
    const format = bridge.call(log, "format_removable_drive");
    assert.ok(format, "the card was formatted");
    assert.ok(log.indexOf(format) > bridge.answerIndex(log, copyCall), "the format was asked for after the copy answered");
    assert.deepEqual(format.args, { drivePath: card.path, volumeName: card.name });
    assert.equal(bridge.answer(log, format)?.resolved, true);
    assert.deepEqual(card.files(), [], "the whole card is erased, its other files with its media");
    for (const relative of others) {
      assert.equal(sha256(path.join(copyCall.args.destinationDir, "card_files", relative)), otherHashes.get(relative));
    }
    // The copies outlive the card.
    for (const file of copied.value) assert.equal(sha256(file.path), hashes.get(path.basename(file.source_path)));
    // The day sidebar shows the customer's card formatted and safe.
    await day.seeText("Formatted, safe to pull");
  } else {
    assert.equal(copied.resolved, false, "the copy of a changing card does not verify");
    assert.match(String(copied.value), /verification failed/i);
    await day.seeText("Copy verification failed");
    await day.seeText("Needs attention");
    // Given time to go wrong, nothing erases the card.
    await new Promise((resolve) => setTimeout(resolve, 6000));
    log = await day.traffic();
    assert.equal(bridge.call(log, "format_removable_drive"), undefined, "no format after a failed verification");
    assert.equal(card.files().filter(isMedia).length, hashes.size, "the card keeps every file");
    for (const [name, hash] of hashes) {
      const file = card.files().find((candidate) => path.basename(candidate) === name);
      if (name !== path.basename(changed)) assert.equal(sha256(file), hash, `${name} is untouched`);
    }
  }
  assert.deepEqual(day.problems, []);
} finally {
  await day.close();
}
console.log(`dropzone ${scenario} browser test passed`);
