// The header and the support dialog in the built page, served by
// `sorvane serve`, against the development service: the operator signs in,
// opens the import menu, and sends a support report from the user menu; a
// screenshot outside the allowed folders is marked before sending. Then, in
// a plain browser, the file choices are shown unavailable with the reason.
//
//   node shell_page.test.mjs <sorvane-dev-service> <sorvane> serve
//
// Exits 77 (skipped) only when chromium or playwright-core is not installed.
import { mkdirSync, writeFileSync } from "node:fs";
import path from "node:path";
import assert from "node:assert/strict";
import { eventually, openChromium, privateHome, requireChromium, startDevService, startServer } from "./page_session.mjs";

const [serviceProgram, serverProgram, ...serverArgs] = process.argv.slice(2);
const chromium = await requireChromium();

const service = await startDevService(serviceProgram);
const home = privateHome("sorvane-shell-page-");
const { url, stop } = await startServer(serverProgram, [...serverArgs, "--test-controls"],
  { ...home.env, SORVANE_API_URL: service.url });
let context;
try {
  let page;
  ({ context, page } = await openChromium(chromium, home.home));
  await signIn(page, url);

  await page.click('[data-screen="header"] button:has-text("Import")');
  await page.waitForSelector('[role="menuitem"]:has-text("Select Individual Files")');
  await page.mouse.click(700, 600);
  await eventually("the import menu closed by an outside click",
    async () => (await page.locator('[role="menuitem"]').count()) === 0);

  // Two screenshots picked through the host's dialog: one the report can
  // carry, one outside the allowed folders.
  const pictures = path.join(home.home, "Pictures");
  mkdirSync(pictures, { recursive: true });
  const png = Buffer.from("89504e470d0a1a0a0000000d49484452", "hex");
  writeFileSync(path.join(pictures, "froze.png"), png);
  writeFileSync(path.join(home.home, "elsewhere.png"), png);
  const answer = [path.join(pictures, "froze.png"), path.join(home.home, "elsewhere.png")];
  // A platform call of the test controls, sent as the page sends its own, answered on an event stream.
  const preset = await page.evaluate(async (paths) => {
    const id = `preset${Date.now()}`;
    const stream = new EventSource(`/events?page=${id}`);
    try {
      const answered = new Promise((resolve) => stream.addEventListener("message", (m) => {
        const { event, payload } = JSON.parse(m.data);
        if (event === "ipc-answer" && payload.call === "1") resolve(payload.resolved);
      }));
      const reply = await fetch("/platform/test.preset_dialog_answer", {
        method: "POST", body: JSON.stringify({ answer: paths }),
        headers: { "X-Sorvane-Page": id, "X-Sorvane-Call": "1" },
      });
      return reply.status === 202 && (await answered);
    } finally {
      stream.close();
    }
  }, answer);
  assert.equal(preset, true, "the dialog's answer is preset");

  await page.click('[data-screen="header"] button[aria-expanded]:has-text("Demo Operator")');
  await page.click('[role="menuitem"]:has-text("Report Issue")');
  await page.waitForSelector("text=Report an Issue");
  assert.equal(await page.isDisabled('button:has-text("Send Report")'), true, "nothing to send yet");
  await page.click('button:has-text("Attach a screenshot (optional)")');
  await page.waitForSelector("text=won't be attached");
  const rows = await page.locator(".dialog-shots li").allTextContents();
  assert.deepEqual(rows.map((row) => row.replace(/\s+/g, " ").trim()), [
    "froze.png",
    "elsewhere.pngwon't be attached: it is not in Pictures, Desktop, Downloads or the temporary folder",
  ]);
  await page.fill("textarea", "  The exit was not found on clip 3  ");
  await page.click('button:has-text("Send Report")');
  await page.waitForSelector("text=Report Sent", { timeout: 15000 });

  const reports = (await service.control("GET", "requests")).filter((request) => request.target === "/api/support_reports");
  assert.equal(reports.length, 1);
  const body = JSON.parse(reports[0].body);
  assert.equal(body.description, "The exit was not found on clip 3");
  assert.deepEqual(body.screenshots.map((shot) => shot.filename), ["froze.png"]);
  await page.click('button:has-text("Back to Work")');
  assert.equal(await page.locator('[role="dialog"]').count(), 0);
  console.log("shell page: header menus and a support report with a marked screenshot");
} finally {
  await context?.close();
  await stop();
}

// A plain browser on `sorvane serve` (no window, no test answering its
// dialogs) of a build without an update key: the choices that need a file
// dialog are shown unavailable, with the reason in the operator's words, and
// no update host is asked.
const browserHome = privateHome("sorvane-shell-browser-");
const browserServer = await startServer(serverProgram, serverArgs, { ...browserHome.env, SORVANE_API_URL: service.url });
let browserContext;
try {
  let page;
  ({ context: browserContext, page } = await openChromium(chromium, browserHome.home));
  const origins = new Set();
  const pageErrors = [];
  const consoleLines = [];
  page.on("request", (request) => {
    if (/^(https?|wss?):/.test(request.url())) origins.add(new URL(request.url()).origin);
  });
  page.on("pageerror", (error) => pageErrors.push(String(error)));
  page.on("console", (message) => consoleLines.push(`${message.type()}: ${message.text()}`));
  await signIn(page, browserServer.url);

  // A build without an update key asks no update host at sign-in.
  await eventually("the banner's word that this build has no update key",
    () => consoleLines.some((line) => line.includes("no update key; no update check")));
  const ownOrigins = [new URL(browserServer.url).origin, new URL(service.url).origin];
  assert.deepEqual([...origins].filter((origin) => !ownOrigins.includes(origin)), [], "only the app server and the service");
  assert.deepEqual(await page.locator(".update-banner").count(), 0);

  // Home invites the card only; the backup folder is a folder choice too.
  await page.waitForSelector("text=Insert a camera card — it is detected and imported by itself.");
  assert.equal(await page.locator("text=load a folder").count(), 0);
  await page.click('[data-screen="header"] button[aria-label="Storage Safety"]');
  await page.waitForSelector("text=The SSD folder can be chosen in Sorvane's own window only.");
  assert.equal(await page.isDisabled('button:has-text("Choose SSD Folder")'), true, "Choose SSD Folder is unavailable");
  await page.keyboard.press("Escape");
  await eventually("the storage popover closed by Esc",
    async () => (await page.locator(".header-storage").count()) === 0);

  await page.click('[data-screen="header"] button:has-text("Import")');
  await page.waitForSelector("text=Choosing a folder or files needs Sorvane's own window.");
  for (const name of ["Select Folder", "Select Individual Files"]) {
    assert.equal(await page.isDisabled(`[role="menuitem"]:has-text("${name}")`), true, `${name} is unavailable`);
  }
  await page.mouse.click(700, 600);
  await page.click('[data-screen="header"] button[aria-expanded]:has-text("Demo Operator")');
  await page.click('[role="menuitem"]:has-text("Report Issue")');
  await page.waitForSelector("text=Screenshots can be attached in Sorvane's own window only.");
  assert.equal(await page.isDisabled('button:has-text("Attach a screenshot (optional)")'), true);
  // It looks unavailable too: greyed, not in the active cyan outline.
  await page.hover('button:has-text("Attach a screenshot (optional)")');
  const attachLook = await page.$eval('button:has-text("Attach a screenshot (optional)")', (button) => {
    const style = getComputedStyle(button);
    return { border: style.borderTopColor, background: style.backgroundColor, cursor: style.cursor };
  });
  assert.notEqual(attachLook.border, "rgb(0, 212, 255)", "no active outline");
  assert.notEqual(attachLook.background, "rgb(0, 212, 255)", "no hover fill");
  assert.equal(attachLook.cursor, "not-allowed");
  assert.equal(await page.locator("text=window to show a file dialog").count(), 0, "no developer wording");
  await page.keyboard.press("Escape");
  await eventually("the report dialog closed by Esc",
    async () => (await page.locator('[role="dialog"][aria-label="Report an Issue"]').count()) === 0);

  // A window as narrow as 1280 × 720 keeps the user menu's name in sight.
  await page.setViewportSize({ width: 1280, height: 720 });
  assert.match(await page.locator('[data-screen="header"] .header-user').innerText(), /Demo Operator/);
  assert.deepEqual(pageErrors, [], "no page error");
  assert.deepEqual([...origins].filter((origin) => !ownOrigins.includes(origin)), [], "still no outside host");
  console.log("shell page: without a window, file choices are shown unavailable with their reason");

  // The engine's console line ("Failed to load image for QR detection")
  // goes to standard error, never to standard output, which carries only
  // the URL (stop() checks it).
  const notAnImage = path.join(browserHome.home, "not-an-image.png");
  writeFileSync(notAnImage, "text");
  const decoded = await page.evaluate(async (imagePath) => {
    const { invoke } = await import("/sorvane-bridge.js");
    return invoke("decode_qr_from_frame", { imagePath }).then(() => "answered", (error) => String(error));
  }, notAnImage);
  assert.match(decoded, /^QR detection failed/);
} finally {
  await browserContext?.close();
  await browserServer.stop();
  await service.stop();
  home.remove();
  browserHome.remove();
}

async function signIn(page, address) {
  await page.goto(address);
  await page.fill('input[placeholder="Email"]', "operator@demo.sorvane.test");
  await page.fill('input[placeholder="Password"]', "sorvane-demo");
  await page.click('button[type="submit"]');
  await page.waitForSelector('[data-screen="header"] button[title="Home"]', { timeout: 15000 });
}
