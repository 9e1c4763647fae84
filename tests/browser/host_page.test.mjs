// The page in Debian's chromium against the app server without a window:
// loads through the entry URL, invokes, receives events (with the test
// commands), plays and seeks a clip through its asset URL, and is refused a
// file outside the scope. With the real commands, a camera photo larger
// than the event stream carries reaches the page whole.
//
//   node host_page.test.mjs [--test-commands] <screenshot.png> <server> [args...]
//
// The server prints one URL on its first line. Exits 77 (skipped) only when
// chromium or playwright-core is not installed.
import { execFileSync } from "node:child_process";
import { appendFileSync, mkdirSync, readFileSync, statSync } from "node:fs";
import { randomBytes } from "node:crypto";
import path from "node:path";
import assert from "node:assert/strict";
import { openChromium, privateHome, requireChromium, startServer } from "./page_session.mjs";

const args = process.argv.slice(2);
const testCommands = args[0] === "--test-commands";
if (testCommands) args.shift();
const [screenshot, serverProgram, ...serverArgs] = args;

const chromium = await requireChromium();
const home = privateHome("sorvane-browser-");
const appData = path.join(home.dataHome, "video.sorvane.desktop");
mkdirSync(appData, { recursive: true });
const clip = path.join(appData, "clip.mp4");
execFileSync("ffmpeg", ["-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi",
  "-i", "testsrc2=size=640x360:rate=30:duration=3", "-c:v", "libx264", "-pix_fmt", "yuv420p",
  "-g", "15", "-movflags", "+faststart", clip]);

let server;
let context;
try {
  server = await startServer(serverProgram, serverArgs, home.env);
  const { url } = server;
  const origin = new URL(url).origin;
  assert.match(origin, /^http:\/\/127\.0\.0\.1:\d+$/);

  let page;
  ({ context, page } = await openChromium(chromium, home.home));
  await page.goto(url);
  assert.equal(page.url(), `${origin}/`, "the key left the address");
  await page.waitForLoadState("load");

  // Runs `fn(m, arg)` in the page with the bridge module as `m`. The page's
  // policy forbids eval; playwright's own evaluation is exempt from it.
  const step = (fn, arg) =>
    page.evaluate(`(async () => {
      const m = await import("/sorvane-bridge.js");
      return (${fn.toString()})(m, ${JSON.stringify(arg ?? null)});
    })()`);

  assert.equal(await step(async (m) => {
    try { await m.invoke("nope"); } catch (e) { return e; }
  }), "Command nope not found");
  if (testCommands) {
    assert.deepEqual(await step((m, arg) => m.invoke("echo", arg), { filePath: "/a.mp4", n: 1 }),
                     { filePath: "/a.mp4", n: 1 });
    const event = await step(async (m) => {
      let arrived;
      const done = new Promise((resolve) => { arrived = resolve; });
      const stop = await m.listen("media-copy-progress", (e) => arrived(e));
      await m.invoke("emit", { event: "media-copy-progress", payload: { copyJobId: "c1", progress: 0.25 } });
      const e = await done;
      stop();
      return e;
    });
    assert.deepEqual(event, { event: "media-copy-progress", payload: { copyJobId: "c1", progress: 0.25 } });

    // Ten long commands in flight hold no connection: a short call keeps
    // answering meanwhile (on the old road, they used up the page's
    // connections and the polls hung), and each long one gets its own answer
    // when they end in reverse order.
    const long = await step(async (m) => {
      const held = Array.from({ length: 10 }, (_, i) => m.invoke("hold", { key: `k${i}` }));
      const polls = [];
      for (let i = 0; i < 20; i++) polls.push((await m.invoke("echo", { i })).i);
      for (let i = 9; i >= 0; i--) await m.invoke("release", { key: `k${i}`, value: i * 10 });
      return { polls, held: await Promise.all(held) };
    });
    assert.deepEqual(long.polls, Array.from({ length: 20 }, (_, i) => i));
    assert.deepEqual(long.held, Array.from({ length: 10 }, (_, i) => i * 10));

    // A rejection keeps its exact text on the new road.
    assert.equal(await step(async (m) => {
      try { await m.invoke("fail", { message: "Parent directory does not exist" }); } catch (e) { return e; }
    }), "Parent directory does not exist");

    // A reload leaves the old page's call running; it ends unseen, and the
    // new page is answered as usual.
    await step((m) => { m.invoke("hold", { key: "across-reload" }); return null; });
    await page.reload();
    await page.waitForLoadState("load");
    assert.equal(await step((m) => m.invoke("release", { key: "across-reload", value: "late" })), 1);
    assert.deepEqual(await step((m) => m.invoke("echo", { after: "reload" })), { after: "reload" });
  } else {
    // The real command table behind the bridge.
    assert.match(await step((m) => m.invoke("get_log_file_path")), /com\.sorvane\.desktop\/logs\/sorvane\.log$/);
    assert.equal(await step((m) => m.invoke("log_frontend", { level: "info", message: "browser test" })), null);

    // A 12-megapixel camera JPEG with its maker data: about 9 MB, more than
    // the event log keeps in all.
    const photo = path.join(appData, "GOPR0001.JPG");
    execFileSync("ffmpeg", ["-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi",
      "-i", "testsrc2=size=4000x3000", "-frames:v", "1", "-q:v", "2", photo]);
    appendFileSync(photo, randomBytes(9 * 1024 * 1024 - statSync(photo).size));
    const expected = readFileSync(photo).toString("base64");
    const read = await step(async (m, photo) => {
      const text = await m.invoke("read_image_base64", { path: photo });
      return { length: text.length, head: text.slice(0, 64), tail: text.slice(-64) };
    }, photo);
    assert.deepEqual(read, { length: expected.length, head: expected.slice(0, 64), tail: expected.slice(-64) });
  }

  const seek = await step(async (m, clip) => {
    const video = document.body.appendChild(document.createElement("video"));
    video.muted = true;
    const event = (name) => new Promise((resolve, reject) => {
      video.addEventListener(name, resolve, { once: true });
      video.addEventListener("error", () => reject(`media error ${video.error?.code}`), { once: true });
    });
    const loaded = event("loadeddata");
    video.src = m.assetUrl(clip);
    await loaded;
    const seeked = event("seeked");
    video.currentTime = 2.0;
    await seeked;
    return { duration: video.duration, time: video.currentTime };
  }, clip);
  assert.ok(Math.abs(seek.duration - 3) < 0.2, `duration ${seek.duration}`);
  assert.ok(Math.abs(seek.time - 2) < 0.1, `time ${seek.time}`);

  assert.equal(await step(async (m) => (await fetch(m.assetUrl("/etc/hostname"))).status), 403);

  await page.screenshot({ path: screenshot });
  console.log(`screenshot: ${screenshot}`);
} finally {
  await context?.close();
  try {
    await server?.stop();
  } finally {
    home.remove();
  }
}
