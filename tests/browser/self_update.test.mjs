// A packaged Sorvane updates itself from the development service, end to
// end: one build is packaged as 1.6.0 and as a signed 1.6.1 (the version is
// the package's, not the program's); the installed 1.6.0 runs `serve`, its
// page's banner offers 1.6.1, "Install & Restart" replaces the folder and the
// program comes back as 1.6.1. A package signed with another key, and the
// signed 1.6.0 offered as 1.6.3, are then refused and the installed copy
// stays as it is.
//
//   node self_update.test.mjs <scripts/package> <build folder> <sorvane-dev-service>
//
// Exits 77 (skipped) when chromium, playwright-core or minisign is missing.
import { execFileSync, spawn } from "node:child_process";
import { createHash } from "node:crypto";
import { copyFileSync, existsSync, mkdirSync, readdirSync, readFileSync, writeFileSync } from "node:fs";
import path from "node:path";
import readline from "node:readline";
import assert from "node:assert/strict";
import { openChromium, privateHome, requireChromium, startDevService } from "./page_session.mjs";

const [packageScript, buildDir, serviceProgram] = process.argv.slice(2);
const MINISIGN = "/usr/bin/minisign";
const chromium = await requireChromium();
if (!existsSync(MINISIGN)) {
  console.log(`${MINISIGN} is not installed; skipping`);
  process.exit(77);
}

const home = privateHome("sorvane-self-update-");
const work = path.join(home.home, "work");
mkdirSync(work, { recursive: true });

// A key pair made now: nothing is signed with a key kept anywhere else.
function makeKeys(name) {
  const pub = path.join(work, `${name}.pub`);
  const sec = path.join(work, `${name}.key`);
  execFileSync(MINISIGN, ["-G", "-W", "-f", "-p", pub, "-s", sec], { stdio: "ignore" });
  return { sec, configured: readFileSync(pub).toString("base64") };
}

const service = await startDevService(serviceProgram, home);
const endpoint = `${service.url}/api/update?target={{target}}&arch={{arch}}&current_version={{current_version}}`;
const releaseKeys = makeKeys("release");
const otherKeys = makeKeys("other");

// Packages this build as `version`, trusting the release key; signed by `signer`.
function pack(version, signer) {
  const out = path.join(work, `package-${version}`);
  const printed = execFileSync(packageScript, [buildDir, "--version", version, "--out", out,
    "--update-endpoint", endpoint, "--update-key", releaseKeys.configured,
    ...(signer ? ["--sign-key", signer.sec] : [])], { encoding: "utf8" });
  return printed.trim().split("\n").pop();
}

function publish(archive, version, notes) {
  const updates = path.join(service.dataDir, "updates");
  mkdirSync(updates, { recursive: true });
  const file = path.basename(archive);
  copyFileSync(archive, path.join(updates, file));
  copyFileSync(`${archive}.minisig`, path.join(updates, `${file}.minisig`));
  writeFileSync(path.join(updates, "latest.json"),
    JSON.stringify({ version, notes, pub_date: "2026-12-17T10:00:00Z", file }));
}

const applications = path.join(home.home, "Applications");
const installed = path.join(applications, "Sorvane.app");
const installedVersion = () => JSON.parse(readFileSync(path.join(installed, "share/sorvane/release.json"), "utf8")).version;
const programHash = () => createHash("sha256").update(readFileSync(path.join(installed, "bin/sorvane"))).digest("hex");

// The installed 1.6.0: its package unpacked into the Applications folder.
mkdirSync(applications, { recursive: true });
execFileSync("tar", ["-xzf", pack("1.6.0", null), "-C", applications]);
assert.equal(installedVersion(), "1.6.0");
publish(pack("1.6.1", releaseKeys), "1.6.1", "Faster renders");

// `serve` prints one URL per run; a restart prints the next one.
const server = spawn(path.join(installed, "bin/sorvane"), ["serve"], {
  env: { ...process.env, ...home.env, SORVANE_API_URL: service.url }, stdio: ["ignore", "pipe", "inherit"],
});
const exited = new Promise((resolve) => server.on("exit", (code) => resolve(code)));
const lines = [];
let lineArrived = () => {};
readline.createInterface({ input: server.stdout }).on("line", (line) => { lines.push(line.trim()); lineArrived(); });
async function nextUrl(what) {
  const end = Date.now() + 60000;
  while (lines.length === 0) {
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
    await new Promise((resolve) => { lineArrived = resolve; setTimeout(resolve, 500); });
  }
  return lines.shift();
}

let context;
try {
  let page;
  ({ context, page } = await openChromium(chromium, home.home));
  const runningVersion = () => page.evaluate(async () => (await import("/sorvane-bridge.js")).platform.app.getVersion());

  await page.goto(await nextUrl("the first run's URL"));
  assert.equal(await runningVersion(), "1.6.0");
  await page.waitForSelector("text=Version 1.6.1 is ready", { timeout: 30000 });
  await page.waitForSelector("text=Faster renders");
  await page.click('button:has-text("Install & Restart")');

  const restartedUrl = await nextUrl("the restarted run's URL");
  assert.equal(installedVersion(), "1.6.1", "the installed folder is the new release");
  assert.deepEqual(readdirSync(applications), ["Sorvane.app"], "nothing is left beside the installed folder");
  await page.goto(restartedUrl);
  assert.equal(await runningVersion(), "1.6.1", "the program came back as 1.6.1");

  // A package signed with another key is refused; the installation stays.
  const before = programHash();
  publish(pack("1.6.2", otherKeys), "1.6.2", "Not ours");
  await page.reload();
  await page.waitForSelector("text=Version 1.6.2 is ready", { timeout: 30000 });
  await page.click('button:has-text("Install & Restart")');
  await page.waitForSelector("text=/signature does not verify/", { timeout: 30000 });
  await page.waitForSelector('button:has-text("Open Download Page")');
  assert.equal(installedVersion(), "1.6.1");
  assert.equal(programHash(), before);
  assert.deepEqual(readdirSync(applications), ["Sorvane.app"]);
  assert.equal(await runningVersion(), "1.6.1");

  // The release key's own older package, offered by the service as newer: the signed version decides.
  publish(pack("1.6.0", releaseKeys), "1.6.3", "Rolled back");
  await page.reload();
  await page.waitForSelector("text=Version 1.6.3 is ready", { timeout: 30000 });
  await page.click('button:has-text("Install & Restart")');
  await page.waitForSelector("text=/offered as version 1.6.3 but its signature says version 1.6.0/", { timeout: 30000 });
  assert.equal(installedVersion(), "1.6.1");
  assert.equal(programHash(), before);
  assert.deepEqual(readdirSync(applications), ["Sorvane.app"]);
  assert.equal(await runningVersion(), "1.6.1");
  assert.equal(lines.length, 0, "no restart after a refused package");
  console.log("self-update: 1.6.0 -> 1.6.1 installed and restarted; a package signed with another key and an "
    + "older signed release offered as newer refused");
} finally {
  await context?.close();
  server.kill("SIGTERM");
  const code = await exited;
  await service.stop();
  home.remove();
  assert.equal(code, 0, "the server ends cleanly on SIGTERM");
}
