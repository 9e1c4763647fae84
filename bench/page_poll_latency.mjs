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
// `page_poll_p99_ms: ours=<p99 ms> peer=<target ms> ratio=<target/p99>`.
import { execFileSync, spawn } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync, writeFileSync, existsSync } from "node:fs";
import { createRequire } from "node:module";
import { tmpdir } from "node:os";
import path from "node:path";
import readline from "node:readline";
import { fileURLToPath } from "node:url";

const [sorvane, devService] = process.argv.slice(2);
const here = path.dirname(fileURLToPath(import.meta.url));
const require = createRequire(path.join(here, "..", "tests", "browser", "package.json"));
const CHROMIUM = "/usr/bin/chromium";
const TARGET_MS = 100;
const UPLOADS = 16;
const SCANS = 2;
const POLLS = 60;

let chromium;
try {
  ({ chromium } = require("playwright-core"));
} catch {
  console.error("page_poll_latency: playwright-core is not installed (scripts/setup-deps); skipped");
  process.exit(0);
}
if (!existsSync(CHROMIUM)) {
  console.error(`page_poll_latency: ${CHROMIUM} is not installed; skipped`);
  process.exit(0);
}

const home = mkdtempSync(path.join(tmpdir(), "sorvane-poll-bench-"));
const children = [];
const firstLine = (child, what) =>
  new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error(`${what} printed nothing`)), 30000);
    readline.createInterface({ input: child.stdout }).once("line", (line) => {
      clearTimeout(timer);
      resolve(line.trim());
    });
    child.once("exit", (code) => reject(new Error(`${what} ended with ${code}`)));
  });

let context;
try {
  // The service, its storage route stalled: every upload part waits.
  const serviceData = path.join(home, "service");
  const urlFile = path.join(home, "service-url");
  const service = spawn(devService, ["--data-dir", serviceData, "--url-file", urlFile], { stdio: "ignore" });
  children.push(service);
  for (let i = 0; i < 300 && !existsSync(urlFile); i++) await new Promise((r) => setTimeout(r, 100));
  const serviceUrl = readFileSync(urlFile, "utf8").trim();
  const secret = readFileSync(path.join(serviceData, "control-secret"), "utf8").trim();
  const control = (route, body) =>
    fetch(`${serviceUrl}/__control/${route}`, {
      method: "POST",
      headers: { "X-Control-Secret": secret, "Content-Type": "application/json" },
      body: JSON.stringify(body ?? {}),
    });
  await control("script", { method: "PUT", path: "/storage/*", replies: [{ stall: true, times: 1000 }] });
  const login = await fetch(`${serviceUrl}/api/login`, {
    method: "POST",
    headers: { "Content-Type": "application/json" },
    body: JSON.stringify({ email: "operator@demo.sorvane.test", password: "sorvane-demo" }),
  }).then((r) => r.json());
  const token = login.auth_token;
  const { customers } = await fetch(`${serviceUrl}/api/customers`, { headers: { Authorization: `Bearer ${token}` } })
    .then((r) => r.json());
  const customerIds = customers.map((c) => c.id);

  // The media: an 8 MiB video (a multipart upload) and a long 1080p clip.
  const dataHome = path.join(home, "data");
  const media = path.join(dataHome, "video.sorvane.desktop", "renders");
  execFileSync("mkdir", ["-p", media]);
  const video = path.join(media, "render.mp4");
  writeFileSync(video, Buffer.alloc(8 << 20, 7));
  const clip = path.join(media, "long.mp4");
  execFileSync("ffmpeg", ["-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi",
    "-i", "testsrc2=size=1920x1080:rate=30:duration=30", "-c:v", "libx264", "-preset", "ultrafast",
    "-pix_fmt", "yuv420p", clip]);

  const app = spawn(sorvane, ["serve"], {
    env: { ...process.env, HOME: home, XDG_DATA_HOME: dataHome, XDG_RUNTIME_DIR: home,
           SORVANE_API_URL: serviceUrl, SORVANE_VOLUMES_ROOT: path.join(home, "volumes") },
    stdio: ["ignore", "pipe", "ignore"],
  });
  children.push(app);
  const url = await firstLine(app, "sorvane serve");

  context = await chromium.launchPersistentContext(path.join(home, "profile"), {
    executablePath: CHROMIUM,
    headless: true,
    args: ["--no-sandbox", "--disable-gpu", "--disable-background-networking",
           "--disable-component-update", "--disable-sync", "--no-first-run"],
  });
  const page = context.pages()[0] ?? (await context.newPage());
  await page.goto(url);
  await page.waitForLoadState("load");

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
  console.log(`page_poll_p99_ms: ours=${p99.toFixed(1)} peer=${TARGET_MS} ratio=${(TARGET_MS / p99).toFixed(2)}`);
  await fetch(`${serviceUrl}/__control/reset`, { method: "POST", headers: { "X-Control-Secret": secret } });
} finally {
  await context?.close();
  for (const child of children) child.kill("SIGKILL");
  rmSync(home, { recursive: true, force: true });
}
