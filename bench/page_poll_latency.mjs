// How fast the page's 500 ms render-progress poll answers while the core
// runs a dropzone's full workload of long commands at once, measured in
// Debian's chromium through the page's own bridge against `sorvane serve`
// and the development service:
//
//   node page_poll_latency.mjs <sorvane> <sorvane-dev-service>
//
// The long commands: sixteen video uploads held by a stalled storage route
// of the development service for the whole measurement, and two QR scans of
// a long 1080p clip at its start. Prints
// `page_poll_p99_ms: ours=<p99 ms> peer=<target ms> ratio=<target/p99>`, and
// before the workload starts, the median of back-to-back small requests on
// a kept-alive connection (`page_request_idle_median_ms`, target 1 ms).
import { execFileSync } from "node:child_process";
import { mkdirSync, writeFileSync } from "node:fs";
import http from "node:http";
import path from "node:path";
import { openChromium, privateHome, requireChromium, startDevService, startServer }
  from "../tests/browser/page_session.mjs";

const [sorvane, devService] = process.argv.slice(2);
const TARGET_MS = 100;
// A small command on a kept-alive connection, answered in about a millisecond.
const IDLE_TARGET_MS = 1;
const UPLOADS = 16;
const SCANS = 2;
const POLLS = 60;

// Times of `count` small command requests, back to back on one kept-alive
// connection, each until the server's answer to it (202), on an idle core.
async function keptAliveRequestTimes(entryUrl, count) {
  const agent = new http.Agent({ keepAlive: true, maxSockets: 1 });
  const origin = new URL(entryUrl).origin;
  const send = (path, method, headers, body) => new Promise((resolve, reject) => {
    const request = http.request(`${origin}${path}`, { method, headers, agent }, (response) => {
      response.resume();
      response.on("end", () => resolve(response));
    });
    request.on("error", reject);
    request.end(body);
  });
  const entry = await send(new URL(entryUrl).pathname + new URL(entryUrl).search, "GET", {});
  const cookie = entry.headers["set-cookie"][0].split(";")[0];
  const times = [];
  for (let i = 0; i < count; i++) {
    const start = performance.now();
    await send("/ipc/get_render_progress", "POST", { Cookie: cookie, Origin: origin, "Content-Type": "application/json",
                                                     "X-Sorvane-Page": "bench", "X-Sorvane-Call": String(i) }, "{}");
    times.push(performance.now() - start);
  }
  agent.destroy();
  return times;
}

const chromium = await requireChromium();
const home = privateHome("sorvane-poll-bench-");
const service = await startDevService(devService);
let app;
let context;
try {
  // Every upload part waits on the stalled storage route.
  await service.control("POST", "script", { method: "PUT", path: "/storage/*", replies: [{ stall: true, times: 1000 }] });
  const login = await fetch(`${service.url}/api/login`, {
    method: "POST",
    headers: { "Content-Type": "application/json" },
    body: JSON.stringify({ email: "operator@demo.sorvane.test", password: "sorvane-demo" }),
  }).then((r) => r.json());
  const token = login.auth_token;
  const { customers } = await fetch(`${service.url}/api/customers`, { headers: { Authorization: `Bearer ${token}` } })
    .then((r) => r.json());
  const customerIds = customers.map((c) => c.id);

  // The media: an 8 MiB video (a multipart upload) and a long 1080p clip.
  const media = path.join(home.dataHome, "video.sorvane.desktop", "renders");
  mkdirSync(media, { recursive: true });
  const video = path.join(media, "render.mp4");
  writeFileSync(video, Buffer.alloc(8 << 20, 7));
  const clip = path.join(media, "long.mp4");
  execFileSync("ffmpeg", ["-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi",
    "-i", "testsrc2=size=1920x1080:rate=30:duration=30", "-c:v", "libx264", "-preset", "ultrafast",
    "-pix_fmt", "yuv420p", clip]);

  // Its log lines would bury the figure; errors still show.
  app = await startServer(sorvane, ["serve"], { ...home.env, SORVANE_API_URL: service.url, SPDLOG_LEVEL: "error" });
  ({ context } = await openChromium(chromium, home.home));
  const page = context.pages()[0];
  await page.goto(app.url);
  await page.waitForLoadState("load");

  const idle = await keptAliveRequestTimes(app.url, 50);
  const result = await page.evaluate(
    `(async () => {
      const m = await import("/sorvane-bridge.js");
      const { video, clip, token, customerIds, uploads, scans, polls } = ${JSON.stringify({
        video, clip, token, customerIds, uploads: UPLOADS, scans: SCANS, polls: POLLS })};
      const long = [];
      let settled = 0;
      const early = [];
      for (let i = 0; i < uploads; i++) {
        long.push(m.invoke("upload_video", { customerId: customerIds[i % customerIds.length], videoPath: video, authToken: token,
                                             progressId: "bench:" + i })
                    .then((v) => v, (e) => e).finally(() => settled++));
      }
      for (let i = 0; i < scans; i++) {
        long.push(m.invoke("scan_video_for_qr", { videoPath: clip }).then((v) => v, (e) => e).finally(() => settled++));
      }
      // Rejections (texts) say the workload did not run as meant.
      long.forEach((p, i) => p.then((outcome) => {
        if (typeof outcome === "string" && early.length < 3) early.push([i, outcome]);
      }));
      await new Promise((r) => setTimeout(r, 1000));
      const times = [];
      for (let i = 0; i < polls; i++) {
        const start = performance.now();
        await m.invoke("get_render_progress");
        times.push(performance.now() - start);
        await new Promise((r) => setTimeout(r, 500));
      }
      return { times, running: long.length - settled, early };
    })()`);
  const running = result.running;
  if (result.early.length) console.error("page_poll_latency: long commands failed:", JSON.stringify(result.early).slice(0, 500));
  const times = result.times.sort((a, b) => a - b);
  const p99 = times[Math.min(times.length - 1, Math.ceil(times.length * 0.99) - 1)];
  const p50 = times[Math.floor(times.length / 2)];
  console.error(`page_poll_latency: ${POLLS} polls every 500 ms, ${UPLOADS} stalled uploads and ${SCANS} QR scans ` +
                `started, ${running} still running at the end: p50 ${p50.toFixed(1)} ms, p99 ${p99.toFixed(1)} ms`);
  idle.sort((a, b) => a - b);
  const idleMedian = idle[Math.floor(idle.length / 2)];
  console.error(`page_poll_latency: idle core, 50 requests back to back on a kept-alive connection: ` +
                `median ${idleMedian.toFixed(2)} ms, ` +
                `slowest ${idle.at(-1).toFixed(2)} ms`);
  console.log(`page_request_idle_median_ms: ours=${idleMedian.toFixed(2)} peer=${IDLE_TARGET_MS} ` +
              `ratio=${(IDLE_TARGET_MS / idleMedian).toFixed(2)}`);
  console.log(`page_poll_p99_ms: ours=${p99.toFixed(1)} peer=${TARGET_MS} ratio=${(TARGET_MS / p99).toFixed(2)}`);
  await service.control("POST", "reset");
} finally {
  await context?.close();
  await app?.stop();
  await service.stop();
  home.remove();
}
