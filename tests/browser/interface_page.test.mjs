// The built interface in Debian's chromium, served by `sorvane serve`: the
// page draws, its boot line reaches the log file through the command
// wrappers, and the face detector's files load under the page's policy.
//
//   node interface_page.test.mjs <screenshot.png> <sorvane> serve
//
// Exits 77 (skipped) only when chromium or playwright-core is not installed.
import { spawn } from "node:child_process";
import { existsSync, mkdtempSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import readline from "node:readline";
import assert from "node:assert/strict";

const SKIPPED = 77;
const CHROMIUM = "/usr/bin/chromium";
const [screenshot, serverProgram, ...serverArgs] = process.argv.slice(2);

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

const home = mkdtempSync(path.join(tmpdir(), "sorvane-interface-"));
const dataHome = path.join(home, "data");
const logFile = path.join(dataHome, "com.sorvane.desktop", "logs", "sorvane.log");
const server = spawn(serverProgram, serverArgs, {
  env: { ...process.env, HOME: home, XDG_DATA_HOME: dataHome, XDG_RUNTIME_DIR: home,
         SORVANE_VOLUMES_ROOT: path.join(home, "volumes") },
  stdio: ["ignore", "pipe", "inherit"],
});
const serverExit = new Promise((resolve) => server.on("exit", (code) => resolve(code)));

async function eventually(what, check, ms = 15000) {
  const end = Date.now() + ms;
  for (;;) {
    if (await check()) return;
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
}

let context;
try {
  const url = await new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error("the server printed no URL")), 20000);
    readline.createInterface({ input: server.stdout }).once("line", (line) => {
      clearTimeout(timer);
      resolve(line.trim());
    });
    server.once("exit", (code) => reject(new Error(`the server ended with ${code}`)));
  });

  context = await chromium.launchPersistentContext(path.join(home, "chromium-profile"), {
    executablePath: CHROMIUM,
    headless: true,
    args: ["--no-sandbox", "--disable-gpu", "--disable-background-networking",
           "--disable-component-update", "--disable-sync", "--no-first-run"],
    viewport: { width: 1400, height: 900 },
  });
  const page = context.pages()[0] ?? (await context.newPage());
  const problems = [];
  page.on("console", (message) => {
    console.log(`[page] ${message.text()}`);
    // Failed loads are judged by their address below.
    if (message.type() === "error" && !message.text().startsWith("Failed to load resource")) {
      problems.push(message.text());
    }
  });
  page.on("pageerror", (error) => problems.push(String(error)));
  page.on("response", (response) => {
    // The browser asks for an icon the page never names.
    if (response.status() >= 400 && new URL(response.url()).pathname !== "/favicon.ico") {
      problems.push(`${response.status()} ${response.url()}`);
    }
  });

  await page.goto(url);
  assert.equal(await page.title(), "Sorvane - Video Editor");
  await page.waitForSelector("#root h1", { timeout: 15000 });

  // The page's only script is its module file: the policy admits no inline script.
  const html = await (await page.request.get(new URL("/index.html", url).href)).text();
  assert.doesNotMatch(html, /<script(?![^>]*\bsrc=)[^>]*>/, "index.html holds an inline script");

  // The boot line went through the log wrapper to the core's log file.
  await eventually("the page's boot line in the log file", () =>
    existsSync(logFile) && readFileSync(logFile, "utf8").includes("[frontend] app boot: isAuthenticated=false"));

  // The face detector's library and its runtime load under the page's policy.
  const vision = await page.evaluate(async () => {
    const tasks = await import("/assets/vision_bundle.js");
    const fileset = await tasks.FilesetResolver.forVisionTasks("/mediapipe/wasm");
    const runtimes = {};
    for (const name of ["vision_wasm_internal", "vision_wasm_nosimd_internal", "vision_wasm_module_internal"]) {
      const loader = await fetch(`/mediapipe/wasm/${name}.js`);
      const module = await WebAssembly.compileStreaming(fetch(`/mediapipe/wasm/${name}.wasm`));
      runtimes[name] = { loader: loader.status, exports: WebAssembly.Module.exports(module).length > 0 };
    }
    return { loaderPath: fileset.wasmLoaderPath, runtimes };
  });
  assert.match(vision.loaderPath, /^\/mediapipe\/wasm\/vision_wasm_(nosimd_)?internal\.js$/);
  for (const [name, runtime] of Object.entries(vision.runtimes)) {
    assert.deepEqual(runtime, { loader: 200, exports: true }, name);
  }
  assert.deepEqual(problems, []);

  await page.screenshot({ path: screenshot });
  console.log(`screenshot: ${screenshot}`);
} finally {
  await context?.close();
  server.kill("SIGTERM");
  const code = await serverExit;
  rmSync(home, { recursive: true, force: true });
  assert.equal(code, 0, "the server ends cleanly on SIGTERM");
}
