// The interface's face analysis with the real detector, model and runtime
// served by `sorvane serve`, in Debian's chromium: it finds the face in a
// clip of a real face photograph and none in a test pattern.
//
//   node face_detection.test.mjs <sorvane> serve
//
// Exits 77 (skipped) only when chromium, playwright-core or the photograph
// is not installed.
import { mkdirSync } from "node:fs";
import path from "node:path";
import assert from "node:assert/strict";
import { openChromium, privateHome, requireChromium, startServer } from "./page_session.mjs";
import { faceProbeBundle, makeFaceClips, requireFacePhoto } from "./face_probe.mjs";

const [serverProgram, ...serverArgs] = process.argv.slice(2);
const chromium = await requireChromium();
requireFacePhoto();
const home = privateHome("sorvane-faces-");
const card = path.join(home.env.SORVANE_VOLUMES_ROOT, "CARD");
mkdirSync(card, { recursive: true });
const clips = makeFaceClips(card);
const { url, stop } = await startServer(serverProgram, serverArgs, home.env);

let context;
try {
  let page;
  ({ context, page } = await openChromium(chromium, home.home));
  const problems = [];
  page.on("pageerror", (error) => problems.push(String(error)));
  const bundle = await faceProbeBundle();
  await page.goto(url);
  await page.evaluate(async () => {
    globalThis.sorvaneBridge = await import("/sorvane-bridge.js");
  });
  // The test's probe runs in the page as a script of its own, never served
  // in place of anything the page loads.
  await page.evaluate(bundle);
  await page.waitForFunction(() => globalThis.faceProbe !== undefined);

  const result = await page.evaluate(async ({ face, pattern }) => {
    const { analyzeClipFace, faceAnalyzer } = globalThis.faceProbe;
    const started = performance.now();
    const [faceFields, patternFields] = await Promise.all([
      analyzeClipFace({ path: face, duration: 6 }),
      analyzeClipFace({ path: pattern, duration: 6 }),
    ]);
    const faceSamples = await faceAnalyzer().analyzeClip(face, 6);
    const patternSamples = await faceAnalyzer().analyzeClip(pattern, 6);
    return { faceFields, patternFields, faceSamples, patternSamples, ms: performance.now() - started };
  }, clips);
  console.log(JSON.stringify(result.faceFields), `${Math.round(result.ms)} ms`);

  // 6 s sampled every 0.75 s, and the photograph's face in every frame.
  assert.equal(result.faceSamples.samples.length, 8);
  for (const sample of result.faceSamples.samples) assert.ok(sample.faceArea > 0.002, JSON.stringify(sample));
  assert.equal(result.faceFields?.face_analysis_version, "face-v3");
  assert.equal(result.faceFields.face_start_time, 0.375);
  assert.equal(result.faceFields.face_end_time, 5.625);
  // The astronaut's face is a little left of the photograph's centre.
  assert.ok(result.faceFields.face_center_x > 0.3 && result.faceFields.face_center_x < 0.6, result.faceFields.face_center_x);
  assert.ok(!("face_highlight_start" in result.faceFields));

  assert.equal(result.patternFields, null);
  assert.equal(result.patternSamples.samples.length, 8);
  for (const sample of result.patternSamples.samples) assert.ok(sample.faceArea < 0.002, JSON.stringify(sample));
  assert.deepEqual(problems, []);
} finally {
  await context?.close();
  await stop();
  home.remove();
}
