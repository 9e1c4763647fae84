// The built interface in Debian's chromium, served by `sorvane serve`: the
// page draws, its boot line reaches the log file through the command
// wrappers, and the face detector's files load under the page's policy.
//
//   node interface_page.test.mjs <screenshot.png> <sorvane> serve
//
// Exits 77 (skipped) only when chromium or playwright-core is not installed.
import { existsSync, readFileSync } from "node:fs";
import assert from "node:assert/strict";
import { eventually, openChromium, privateHome, requireChromium, startServer } from "./page_session.mjs";

const [screenshot, serverProgram, ...serverArgs] = process.argv.slice(2);
const chromium = await requireChromium();
const home = privateHome("sorvane-interface-");
const { url, stop } = await startServer(serverProgram, serverArgs, home.env);

let context;
try {
  let page;
  ({ context, page } = await openChromium(chromium, home.home));
  const problems = [];
  page.on("console", (message) => {
    // Failed loads are judged by their address below.
    if (message.type() === "error" && !message.text().startsWith("Failed to load resource")) {
      problems.push(message.text());
    }
  });
  page.on("pageerror", (error) => problems.push(String(error)));
  page.on("response", (response) => {
    if (response.status() >= 400) problems.push(`${response.status()} ${response.url()}`);
  });

  await page.goto(url);
  assert.equal(await page.title(), "Sorvane - Video Editor");
  await page.waitForSelector("#root h1", { timeout: 15000 });

  // The page names its icon, and the server has it.
  const icon = await page.evaluate(() => document.querySelector('link[rel="icon"]')?.getAttribute("href"));
  assert.equal(icon, "/favicon.png");
  const iconReply = await page.request.get(new URL(icon, url).href);
  assert.equal(iconReply.status(), 200);
  assert.equal(iconReply.headers()["content-type"], "image/png");

  // The page's only script is its module file: the policy admits no inline script.
  const html = await (await page.request.get(new URL("/index.html", url).href)).text();
  assert.doesNotMatch(html, /<script(?![^>]*\bsrc=)[^>]*>/, "index.html holds an inline script");

  // The boot line went through the log wrapper to the core's log file.
  await eventually("the page's boot line in the log file", () =>
    existsSync(home.logFile) && readFileSync(home.logFile, "utf8").includes("[frontend] app boot: isAuthenticated=false"));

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
  await stop();
  home.remove();
}
