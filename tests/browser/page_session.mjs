// Shared steps of the interface's browser tests: a private home, the app
// server printing its entry URL, and Debian's chromium on it. Exits 77
// (skipped) when chromium or playwright-core is not installed.
import { spawn } from "node:child_process";
import { existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, statSync } from "node:fs";
import { request as httpRequest } from "node:http";
import { tmpdir } from "node:os";
import path from "node:path";
import readline from "node:readline";
import assert from "node:assert/strict";
import { filesUnder } from "../../tools/fixtures/card_world.mjs";

const SKIPPED = 77;
const CHROMIUM = "/usr/bin/chromium";

export async function requireChromium() {
  let chromium;
  try {
    ({ chromium } = await import("playwright-core"));
  } catch {
    console.log("playwright-core is not installed (run scripts/setup-deps); skipping");
    process.exit(SKIPPED);
  }
  if (!existsSync(CHROMIUM)) {
    console.log(`${CHROMIUM} is not installed; skipping`);
    process.exit(SKIPPED);
  }
  return chromium;
}

/** A private home folder with the per-user data folder inside. */
export function privateHome(prefix) {
  const home = mkdtempSync(path.join(tmpdir(), prefix));
  const dataHome = path.join(home, "data");
  return {
    home,
    dataHome,
    logFile: path.join(dataHome, "com.sorvane.desktop", "logs", "sorvane.log"),
    env: { HOME: home, XDG_DATA_HOME: dataHome, XDG_RUNTIME_DIR: home, SORVANE_VOLUMES_ROOT: path.join(home, "volumes") },
    remove: () => rmSync(home, { recursive: true, force: true }),
  };
}

/** Starts the server; resolves with its entry URL, a stop() that checks it ends cleanly, and a kill(). */
export async function startServer(program, args, env) {
  const server = spawn(program, args, { env: { ...process.env, ...env }, stdio: ["ignore", "pipe", "inherit"] });
  const exited = new Promise((resolve) => server.on("exit", (code) => resolve(code)));
  // Standard output is for the URL lines only (scripts open what it says);
  // whatever else the core writes belongs in its log.
  const outputLines = [];
  const lines = readline.createInterface({ input: server.stdout });
  lines.on("line", (line) => outputLines.push(line));
  const stop = async () => {
    server.kill("SIGTERM");
    assert.equal(await exited, 0, "the server ends cleanly on SIGTERM");
    const others = outputLines.filter((line) => !/^https?:\/\/\S+$/.test(line));
    assert.deepEqual(others, [], "the server writes nothing but its URL to standard output");
  };
  try {
    const url = await new Promise((resolve, reject) => {
      const timer = setTimeout(() => reject(new Error("the server printed no URL")), 20000);
      lines.once("line", (line) => {
        clearTimeout(timer);
        resolve(line.trim());
      });
      server.once("exit", (code) => reject(new Error(`the server ended with ${code}`)));
    });
    // A sudden end (power lost, process killed): nothing gets to finish.
    const kill = async () => {
      server.kill("SIGKILL");
      await exited;
    };
    return { url, stop, kill };
  } catch (error) {
    server.kill("SIGKILL");
    throw error;
  }
}

/**
 * The development service on a port of its own, with a private data folder;
 * resolves with its base URL, its data folder, a control() call for its
 * /__control/ routes and a stop(). Given the core's home, the data folder
 * lies in its ~/.cache as with `make run`: the service's music tracks name
 * files there, and the core reads files only inside its allowed folders.
 */
export async function startDevService(program, home) {
  const parent = home ? path.join(home.home, ".cache") : tmpdir();
  mkdirSync(parent, { recursive: true });
  const dataDir = mkdtempSync(path.join(parent, "sorvane-dev-service-"));
  const urlFile = path.join(dataDir, "url");
  const service = spawn(program, ["--data-dir", dataDir, "--url-file", urlFile], { stdio: ["ignore", "ignore", "inherit"] });
  const exited = new Promise((resolve) => service.on("exit", (code) => resolve(code)));
  const stop = async () => {
    service.kill("SIGTERM");
    await exited;
    rmSync(dataDir, { recursive: true, force: true });
  };
  try {
    let ended = false;
    exited.then(() => { ended = true; });
    await eventually("the development service's address", () => {
      if (ended) throw new Error("the development service ended before serving");
      return existsSync(urlFile);
    }, 120000);
  } catch (error) {
    await stop();
    throw error;
  }
  const url = readFileSync(urlFile, "utf8").trim();
  const secret = readFileSync(path.join(dataDir, "control-secret"), "utf8").trim();
  // Each call on a connection of its own: a kept-alive one may have been
  // closed by the service's idle timeout while the test ran synchronous work
  // (making fixtures), and a request sent on it fails with "other side closed".
  const control = (method, route, body) => new Promise((resolve, reject) => {
    const payload = body === undefined ? undefined : JSON.stringify(body);
    const request = httpRequest(`${url}/__control/${route}`, {
      method, agent: false,
      headers: { "X-Control-Secret": secret, ...(payload === undefined ? {} : { "Content-Type": "application/json" }) },
    }, (reply) => {
      const chunks = [];
      reply.on("data", (chunk) => chunks.push(chunk));
      reply.on("end", () => {
        const text = Buffer.concat(chunks).toString("utf8");
        try {
          resolve(text ? JSON.parse(text) : null);
        } catch (error) {
          reject(error);
        }
      });
      reply.on("error", reject);
    });
    request.on("error", reject);
    request.end(payload);
  });
  return { url, dataDir, control, stop };
}

export async function openChromium(chromium, home) {
  const context = await chromium.launchPersistentContext(path.join(home, "chromium-profile"), {
    executablePath: CHROMIUM,
    headless: true,
    args: ["--no-sandbox", "--disable-gpu", "--disable-background-networking",
           "--disable-component-update", "--disable-sync", "--no-first-run"],
    viewport: { width: 1400, height: 900 },
  });
  const page = context.pages()[0] ?? (await context.newPage());
  page.on("console", (message) => console.log(`[page] ${message.text()}`));
  return { context, page };
}

export async function eventually(what, check, ms = 15000) {
  const end = Date.now() + ms;
  for (;;) {
    if (await check()) return;
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
}

/**
 * Waits on work that reports progress, such as a render: `read()` gives a
 * reading of where the work stands, `done(reading)` says whether it is over
 * (and may throw on a failure it sees). Fails only when the reading has not
 * changed for `stallMs`, naming the last reading, so a slow machine passes
 * and a stuck render fails within the bound.
 */
export async function untilDone(what, read, done, stallMs = 120000) {
  let lastText;
  let movedAt = Date.now();
  for (;;) {
    const reading = await read();
    const text = JSON.stringify(reading);
    if (text !== lastText) {
      lastText = text;
      movedAt = Date.now();
    }
    if (await done(reading)) return reading;
    if (Date.now() - movedAt > stallMs) {
      throw new Error(`${what}: nothing moved for ${Math.round(stallMs / 1000)} s; last seen ${text}`);
    }
    await new Promise((resolve) => setTimeout(resolve, 250));
  }
}

/** Bytes written under `folder` so far, hidden temporaries included; 0 while it does not exist. */
function bytesUnder(folder) {
  let files;
  try {
    files = filesUnder(folder);
  } catch {
    return 0; // a folder renamed or removed during the walk
  }
  return files.reduce((total, file) => {
    try {
      return total + statSync(file).size;
    } catch {
      return total; // renamed or removed meanwhile
    }
  }, 0);
}

/**
 * Where each render queue item of the page stands, read from the live store
 * (the stored queue leaves out the progress); `customers` names whose items,
 * all when absent. The 9:16 reel and the stills report no progress to the
 * page, so the bytes written in `home`'s renders folder count as progress too.
 */
export async function queueReadings(page, customers, home) {
  const written = home ? bytesUnder(path.join(home.dataHome, "video.sorvane.desktop", "renders")) : null;
  return { written, items: await queueItemReadings(page, customers) };
}

function queueItemReadings(page, customers) {
  return page.evaluate((names) => window.sorvaneStore.getState().renderQueue
    .filter((item) => !names || names.includes(item.customer?.name))
    .map((item) => ({
      id: item.id, customer: item.customer?.name, status: item.status, progress: item.progress,
      stage: item.completion_stage ?? null, error: item.error ?? null, sent: item.sent_at ?? null,
      uploaded: [item.uploaded_video_url, item.uploaded_social_video_url, item.uploaded_photos_at,
        item.uploaded_thumbnail_url].filter(Boolean).length,
    })), customers ?? null);
}

/**
 * Calls a platform operation of `sorvane serve --test-controls` from the page
 * (for example "test.preset_dialog_answer"): taken with 202 and answered on
 * an event stream of its own page id. Resolves with the value; rejects with
 * the refusal.
 */
export function platformCall(page, name, args = {}) {
  return page.evaluate(async ({ name, args }) => {
    const id = `test${Date.now()}${Math.floor(Math.random() * 1e9)}`;
    const stream = new EventSource(`/events?page=${id}`);
    try {
      await new Promise((resolve) => stream.addEventListener("open", resolve, { once: true }));
      const answered = new Promise((resolve) => stream.addEventListener("message", (message) => {
        const { event, payload } = JSON.parse(message.data);
        if (event === "ipc-answer" && payload.call === "1") resolve(payload);
      }));
      const response = await fetch(`/platform/${name}`, {
        method: "POST", body: JSON.stringify(args), headers: { "X-Sorvane-Page": id, "X-Sorvane-Call": "1" },
      });
      if (response.status !== 202) throw new Error(JSON.stringify(await response.json()));
      const { resolved, value } = await answered;
      if (!resolved) throw new Error(JSON.stringify(value));
      return value;
    } finally {
      stream.close();
    }
  }, { name, args });
}

/** The next open dialog of the page answers `answer` (a path, a list of paths, or null). */
export const presetDialogAnswer = (page, answer) => platformCall(page, "test.preset_dialog_answer", { answer });

/** Signs the development service's demo operator in; resolves with the sign-in token. */
export async function demoSignInToken(service, email = "operator@demo.sorvane.test", password = "sorvane-demo") {
  const login = await fetch(`${service.url}/api/login`, {
    method: "POST",
    headers: { "Content-Type": "application/json" },
    body: JSON.stringify({ email, password }),
  }).then((reply) => reply.json());
  assert.ok(login.auth_token, "the service signs the demo operator in");
  return login.auth_token;
}

/**
 * Starts `serverProgram serverArgs` against `service` with the demo operator
 * signed in through the automation token and opens its page in Chromium;
 * `beforeLoad(page, context)` runs before the page loads (init scripts,
 * listeners). Resolves once the signed-in layout shows, with the server, the
 * browser context and page, and what the page logs and throws.
 */
export async function openSignedInPage({ chromium, home, service, serverProgram, serverArgs, beforeLoad, headerTimeout = 30000 }) {
  const token = await demoSignInToken(service);
  const server = await startServer(serverProgram, serverArgs,
    { ...home.env, SORVANE_API_URL: service.url, SORVANE_HARNESS_TOKEN: token });
  let context;
  try {
    let page;
    ({ context, page } = await openChromium(chromium, home.home));
    const consoleLines = [];
    page.on("console", (message) => consoleLines.push(message.text()));
    const problems = [];
    page.on("pageerror", (error) => problems.push(String(error)));
    await beforeLoad?.(page, context);
    await page.goto(server.url);
    await page.waitForSelector('[data-screen="header"]', { timeout: headerTimeout });
    return { server, context, page, consoleLines, problems };
  } catch (error) {
    await context?.close();
    await server.stop();
    throw error;
  }
}
