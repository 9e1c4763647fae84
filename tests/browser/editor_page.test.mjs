// The editor in Debian's chromium against the real core (`sorvane serve
// --test-controls`) and the development service, on a generated H.264/AAC
// clip: it plays and loops at OUT, the arrows step, dragging IN moves the
// marker, a local WAV imported through the open dialog becomes the selected
// track, and "Add to Queue" waits for the verified copy.
//
//   node editor_page.test.mjs <sorvane-dev-service> <sorvane> serve --test-controls
//
// Exits 77 (skipped) when chromium, playwright-core or ffmpeg is not installed.
import { execFileSync } from "node:child_process";
import { existsSync, mkdirSync, readFileSync } from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";
import assert from "node:assert/strict";
import { openSignedInPage, privateHome, requireChromium, startDevService } from "./page_session.mjs";

const [serviceProgram, serverProgram, ...serverArgs] = process.argv.slice(2);
const chromium = await requireChromium();
if (!existsSync("/usr/bin/ffmpeg")) {
  console.log("/usr/bin/ffmpeg is not installed; skipping");
  process.exit(77);
}
const flow = readFileSync(path.join(path.dirname(fileURLToPath(import.meta.url)), "editor_page_flow.js"), "utf8");
const DURATION = 8;

const home = privateHome("sorvane-editor-");
const clips = path.join(home.home, "clips");
const music = path.join(home.home, "Music");
mkdirSync(clips, { recursive: true });
mkdirSync(music, { recursive: true });
const clip = path.join(clips, "jump.mp4");
execFileSync("ffmpeg", ["-nostdin", "-v", "error", "-f", "lavfi", "-i", `testsrc2=size=320x180:rate=30:duration=${DURATION}`,
  "-f", "lavfi", "-i", `sine=frequency=440:duration=${DURATION}`, "-c:v", "libx264", "-preset", "ultrafast",
  "-pix_fmt", "yuv420p", "-c:a", "aac", "-shortest", "-movflags", "+faststart", clip]);
const wav = path.join(music, "beat.wav");
execFileSync("ffmpeg", ["-nostdin", "-v", "error", "-f", "lavfi", "-i", "sine=frequency=220:duration=20", "-c:a", "pcm_s16le", wav]);

const service = await startDevService(serviceProgram, home);
let server;
let context;
try {
  let page, problems;
  ({ server, context, page, problems } = await openSignedInPage({ chromium, home, service, serverProgram, serverArgs }));

  const seen = await page.evaluate(`(async (args) => { ${flow} })(${JSON.stringify({ clip, wav, duration: DURATION })})`);
  console.log(JSON.stringify(seen));
  checkEditorFlow(seen);
  await page.screenshot({ path: path.join(process.cwd(), "browser_editor_page.png") });
  assert.deepEqual(problems, []);
} finally {
  await context?.close();
  await server?.stop();
  await service.stop();
  home.remove();
}
console.log("editor page test passed");

function checkEditorFlow(seen) {
  assert.deepEqual(seen.queueWhileCopying, { disabled: true, title: "Copy into Sorvane must finish before rendering" });
  assert.equal(seen.mutedByKey, true);
  assert.deepEqual(seen.servicePreview, { error: null, alert: null, playing: true, source: true });
  assert.equal(seen.playing, true);
  assert.ok(seen.loopedTo >= 2 && seen.loopedTo < 3, `playback went on from IN (${seen.loopedTo})`);
  assert.ok(Math.abs(seen.afterRight - (3 + 1 / 30)) < 1e-6, `right arrow: ${seen.afterRight}`);
  assert.ok(Math.abs(seen.afterLeftLeft - (3 - 1 / 30)) < 1e-6, `left arrows: ${seen.afterLeftLeft}`);
  assert.equal(seen.afterShiftLeft, 2, "Shift+Left stops at IN");
  assert.ok(Math.abs(seen.playerAfterKeys - 2) < 0.05, `the player follows the keys (${seen.playerAfterKeys})`);
  assert.equal(seen.markersDuringDrag, 2, "the store keeps IN until the release");
  assert.ok(Math.abs(seen.trimInAfterDrag - 1) < 0.1, `IN dragged to 1 s (${seen.trimInAfterDrag})`);
  assert.ok(Math.abs(parseFloat(seen.handleLeft) - 100 / DURATION) < 1.5, `the IN handle moved (${seen.handleLeft})`);
  assert.equal(seen.trackName, "beat");
  assert.equal(seen.selectedTrack.name, "beat");
  assert.match(seen.selectedTrack.id, /^local_\d+$/);
  assert.match(seen.selectedTrack.file_url, /\/music\/beat[^/]*\.wav$/);
  assert.ok(seen.selectedTrack.drop_time > 0);
  assert.ok(seen.musicShown.startsWith("beat"), seen.musicShown);
  assert.deepEqual(seen.queueAfterCopy, { disabled: false, title: "Renders in background" });
}
