// The page's platform services in Debian's chromium against
// `sorvane serve --test-controls`: app information, the gate, full screen
// without a window, the dialog's preset answers, the opener's rules, the
// credential store's in-memory fallback, the update check of a build
// without an update key, files outside the roots that the page may name only
// once the operator picked them, and a restart under the full interface page
// (its event stream and kept-alive connections open) that brings the app
// back on the same origin.
//
//   node platform.test.mjs <sorvane>
//
// Exits 77 (skipped) only when chromium or playwright-core is not installed.
import { spawn } from "node:child_process";
import { mkdirSync, mkdtempSync, readdirSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import readline from "node:readline";
import assert from "node:assert/strict";
import { openChromium, privateHome, requireChromium } from "./page_session.mjs";

const [sorvane] = process.argv.slice(2);

const chromium = await requireChromium();
const home = privateHome("sorvane-platform-");
const { dataHome } = home;
mkdirSync(dataHome, { recursive: true });
const env = { ...process.env, ...home.env,
              // No Secret Service: the token must stay in memory, and the
              // test never touches the keyring of whoever runs it.
              DBUS_SESSION_BUS_ADDRESS: `unix:path=${path.join(home.home, "no-bus")}` };
delete env.DISPLAY;
delete env.WAYLAND_DISPLAY;

const server = spawn(sorvane, ["serve", "--test-controls"], { env, stdio: ["ignore", "pipe", "inherit"] });
const serverExit = new Promise((resolve) => server.on("exit", (code) => resolve(code)));
const lines = readline.createInterface({ input: server.stdout });
const urls = [];
let urlArrived = () => {};
lines.on("line", (line) => { urls.push(line.trim()); urlArrived(); });
const nextUrl = (count) => new Promise((resolve, reject) => {
  const timer = setTimeout(() => reject(new Error("the server printed no URL")), 20000);
  const check = () => { if (urls.length >= count) { clearTimeout(timer); resolve(urls[count - 1]); } };
  urlArrived = check;
  check();
});

let context;
try {
  const url = await nextUrl(1);
  let page;
  ({ context, page } = await openChromium(chromium, home.home));
  await page.goto(url);
  await page.waitForSelector("#root h1", { timeout: 15000 });

  // Runs `fn(platform, arg)` in the page; a rejection comes back as {rejected}.
  const step = (fn, arg) =>
    page.evaluate(`(async () => {
      const { platform } = await import("/sorvane-bridge.js");
      try {
        return { value: await (${fn.toString()})(platform, ${JSON.stringify(arg ?? null)}) };
      } catch (error) {
        return { rejected: error };
      }
    })()`);
  // A platform call as plain HTTP: refused at once (400 with the text), or
  // taken (202) and answered on an event stream of its own page id.
  const raw = (name, args) => step(async (_, a) => {
    const page = `raw${Date.now()}${Math.floor(Math.random() * 1e9)}`;
    const stream = new EventSource(`/events?page=${page}`);
    try {
      const answered = new Promise((resolve) => stream.addEventListener("message", (m) => {
        const { event, payload } = JSON.parse(m.data);
        if (event === "ipc-answer" && payload.call === "1") resolve(payload);
      }));
      const response = await fetch(`/platform/${a.name}`, {
        method: "POST", body: JSON.stringify(a.args ?? {}),
        headers: { "X-Sorvane-Page": page, "X-Sorvane-Call": "1" },
      });
      if (response.status !== 202) throw await response.json();
      const { resolved, value } = await answered;
      if (!resolved) throw value;
      return value;
    } finally {
      stream.close();
    }
  }, { name, args });

  assert.deepEqual(await step((p) => p.app.getVersion()), { value: "1.6.0" });
  assert.deepEqual(await step((p) => p.app.appDataDir()), { value: path.join(dataHome, "video.sorvane.desktop") });
  assert.deepEqual(await step((p) => p.path.join("/a", "renders", "b.mp4")), { value: "/a/renders/b.mp4" });

  // Only what the interface uses exists.
  for (const name of ["fs.read_file", "http.fetch", "window.set_title", "opener.open_path", "process.exit"]) {
    assert.deepEqual(await raw(name, { path: "/etc/passwd" }), { rejected: `Platform operation ${name} not permitted` });
  }

  assert.deepEqual(await step((p) => p.window.isFullscreen()), { value: false });
  const enter = await step((p) => p.window.setFullscreen(true));
  assert.match(enter.rejected, /no window/);
  assert.deepEqual(await step((p) => p.window.setFullscreen(false)), { value: null });

  const options = { directory: false, multiple: true, title: "Import clips",
                    filters: [{ name: "Video", extensions: ["mp4", "mov"] }] };
  assert.match((await step((p, o) => p.dialog.open(o), options)).rejected, /no window/);
  for (const answer of [["/media/card/GX010001.MP4", "/media/card/GX010002.MP4"], "/media/card", null]) {
    await raw("test.preset_dialog_answer", { answer });
    assert.deepEqual(await step((p, o) => p.dialog.open(o), options), { value: answer });
  }

  // A folder outside every root (a second disk): the page may name its
  // files only once the operator picked it in the dialog.
  const share = mkdtempSync(path.join(tmpdir(), "sorvane-share-"));
  try {
    const clip = path.join(share, "GX010001.MP4");
    writeFileSync(clip, "clip");
    const exists = () => page.evaluate(`(async () => {
      const m = await import("/sorvane-bridge.js");
      try { return { value: await m.invoke("check_file_exists", { filePath: ${JSON.stringify(clip)} }) }; }
      catch (error) { return { rejected: error }; }
    })()`);
    assert.deepEqual(await exists(), { rejected: `Path is outside allowed directories: ${clip}` });
    await raw("test.preset_dialog_answer", { answer: share });
    assert.deepEqual(await step((p) => p.dialog.open({ directory: true })), { value: share });
    assert.deepEqual(await exists(), { value: [true, 4] });
  } finally {
    rmSync(share, { recursive: true, force: true });
  }

  assert.deepEqual(await step((p) => p.opener.openUrl("https://sorvane.video/download")), { value: null });
  for (const refused of ["http://sorvane.video/download", "file:///etc/passwd", "/etc/passwd", "javascript:alert(1)"]) {
    assert.deepEqual(await step((p, u) => p.opener.openUrl(u), refused),
                     { rejected: "Only https: addresses can be opened" }, refused);
  }
  assert.deepEqual(await raw("test.opened_urls"), { value: ["https://sorvane.video/download"] });

  const key = "auth-token";
  assert.deepEqual(await step((p, k) => p.credentials.get(k), key), { value: null });
  assert.deepEqual(await step((p, k) => p.credentials.set(k, "tok-123"), key), { value: null });
  assert.deepEqual(await step((p, k) => p.credentials.get(k), key), { value: "tok-123" });
  assert.deepEqual(await step((p, k) => p.credentials.remove(k), key), { value: null });
  assert.deepEqual(await step((p, k) => p.credentials.get(k), key), { value: null });
  await step((p, k) => p.credentials.set(k, "tok-456"), key);
  // Never in web storage, never in a file of ours.
  assert.equal(await page.evaluate(() => JSON.stringify({ ...localStorage })).then((s) => s.includes("tok-456")), false);
  const filesOf = (folder) => readdirSync(folder, { withFileTypes: true, recursive: true })
    .filter((entry) => entry.isFile()).map((entry) => path.join(entry.path, entry.name));
  assert.deepEqual(filesOf(dataHome).filter((file) => !file.endsWith("sorvane.log")), []);

  // A build without an update key offers nothing to install; the banner
  // then falls back to its own check.
  assert.match((await step((p) => p.updater.check())).rejected, /No usable update key/);

  // Restart under the interface as it runs: an open event stream and the
  // connections the browser keeps between requests must not hold the
  // shutdown, and the next run serves the same origin, so the page's stored
  // state is still there.
  assert.deepEqual(await page.evaluate(async () => {
    const { listen } = await import("/sorvane-bridge.js");
    await listen("media-copy-progress", () => {});
    localStorage.setItem("restart-marker", "kept");
    return "listening";
  }), "listening");
  const restartStarted = Date.now();
  assert.deepEqual(await step((p) => p.process.relaunch()), { value: null });
  const again = await nextUrl(2);
  console.log(`restart: the next run printed its URL after ${Date.now() - restartStarted} ms`);
  assert.notEqual(again, url, "a new run has a new secret");
  assert.equal(new URL(again).origin, new URL(url).origin, "the next run serves the same origin");
  await page.goto(again);
  await page.waitForSelector("#root h1", { timeout: 15000 });
  assert.equal(await page.evaluate(() => localStorage.getItem("restart-marker")), "kept");
  assert.deepEqual(await step((p) => p.app.getVersion()), { value: "1.6.0" });
  assert.deepEqual(await step((p, k) => p.credentials.get(k), key), { value: null }, "memory ends with the run");
  console.log("platform services: ok");
} finally {
  await context?.close();
  server.kill("SIGTERM");
  const code = await serverExit;
  home.remove();
  assert.equal(code, 0, "the server ends cleanly on SIGTERM");
}
