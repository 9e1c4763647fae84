// The face pass's budget in Debian's chromium on this machine (no GPU), served
// by `sorvane serve`: the page's own face analysis of one 60 s 1080p clip.
// Prints, with ffmpeg decoding the same sample frames as the peer and the
// pass's budget of 8000 ms beside them:
//   `face_first_clip_in_pass_chromium_ms: ours=<ms> peer=<ms> ratio=<peer/ours>`
//     the clip's time as the processing pass measures it against its budget,
//     in a pass over a fresh page (the pass loads the detector as it starts);
//   `face_first_clip_cold_chromium_ms: ours=<ms> peer=<ms> ratio=<peer/ours>`
//     the same clip with nothing loaded beforehand (the detector made on it).
//
//   node face_pass_chromium.mjs <sorvane>
import { mkdirSync } from "node:fs";
import path from "node:path";
import { openChromium, privateHome, requireChromium, startServer } from "../tests/browser/page_session.mjs";
import { requireFacePhoto } from "../tests/browser/face_probe.mjs";
import { BUDGET_MS, CLIP_SECONDS, faceBenchProbe, makeFaceClip, peerMs, sampleTimes } from "./face_clip_media.mjs";

const [serverProgram] = process.argv.slice(2);
const chromium = await requireChromium();
requireFacePhoto();
const home = privateHome("sorvane-face-bench-");
const folder = path.join(home.env.SORVANE_VOLUMES_ROOT, "CARD");
mkdirSync(folder, { recursive: true });
const clip = makeFaceClip(folder);
const peer = peerMs(clip, sampleTimes(), 256);
const { url, stop } = await startServer(serverProgram, ["serve"], home.env);
let context;
try {
  let page;
  ({ context, page } = await openChromium(chromium, home.home));
  const bundle = await faceBenchProbe();
  const fresh = async () => {
    await page.goto(url);
    await page.evaluate(async () => {
      globalThis.sorvaneBridge = await import("/sorvane-bridge.js");
    });
    await page.evaluate(bundle);
  };
  await fresh();
  const cold = await page.evaluate(({ clip, seconds }) => globalThis.faceBench.coldClip(clip, seconds), { clip, seconds: CLIP_SECONDS });
  await fresh();
  const pass = await page.evaluate((folder) => globalThis.faceBench.pass(folder), folder);
  const line = (name, ms, more) =>
    console.log(`${name}: ours=${ms.toFixed(0)} peer=${peer.toFixed(0)} ratio=${(peer / ms).toFixed(2)} (budget ${BUDGET_MS} ms; ${more})`);
  line("face_first_clip_in_pass_chromium_ms", pass.clipMs, `whole pass ${pass.passMs.toFixed(0)} ms, face ${pass.face ?? "none"}`);
  line("face_first_clip_cold_chromium_ms", cold.coldMs,
    `same clip again ${cold.warmMs.toFixed(0)} ms, faces in ${cold.faces}/${cold.samples} samples`);
  if (!cold.first || !pass.face) console.error("face_pass_chromium: the clip gave no face fields");
} finally {
  await context?.close();
  await stop();
  home.remove();
}
