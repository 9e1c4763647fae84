// The day sidebar, the booking card, the render queue screen and the photo
// review in the built interface, in Debian's chromium against the real core
// (`sorvane serve`) and the development service: today's bookings are
// listed, a booking's code drawn on the page reads back through the core's
// QR decoder, and a seeded queue is worked from its screen.
//
//   node queue_sidebar.test.mjs <sorvane-dev-service> <sorvane> serve
//
// Exits 77 (skipped) only when chromium or playwright-core is not installed.
import { execFileSync } from "node:child_process";
import { mkdirSync, writeFileSync } from "node:fs";
import path from "node:path";
import assert from "node:assert/strict";
import { eventually, openChromium, privateHome, requireChromium, startDevService, startServer } from "./page_session.mjs";

const [serviceProgram, serverProgram, ...serverArgs] = process.argv.slice(2);
const chromium = await requireChromium();

const QUEUE_KEY = "sorvane_render_queue";
const EMAIL = "operator@demo.sorvane.test";
const PASSWORD = "sorvane-demo";

const home = privateHome("sorvane-queue-sidebar-");
const renders = path.join(home.dataHome, "video.sorvane.desktop", "renders");
mkdirSync(renders, { recursive: true });
const photos = ["one", "two"].map((name, index) => {
  const file = path.join(renders, `still_${name}.jpg`);
  execFileSync("ffmpeg", ["-v", "error", "-f", "lavfi", "-i", `color=c=${index ? "blue" : "red"}:s=160x120`, "-frames:v", "1", "-y", file]);
  return file;
});

const clip = { path: "/clips/jump.mp4", trim_in: 0, trim_out: 6, duration: 6, order: 0 };
const now = new Date().toISOString();
const item = (id, fields) => ({
  id, source_clips: [clip], clips: [clip], duck_intro: false, filming_mode: "handcam", canopy_start_secs: null,
  canopy_end_secs: null, ending_style: "fade_black", clip_transitions: [{ kind: "cut", duration_secs: 0 }],
  replay_clip_index: -1, replay_at_secs: 0, replay_slomo_secs: 0, replay_speed: 0.5, slomo_style: 0,
  output_path: path.join(renders, `${id}.mp4`), progress: 100, created_at: now, social_enabled: false, stills_enabled: false,
  ...fields,
});
const person = (name, email) => ({ id: `c-${name}`, name, email, jump_date: "", qr_code: "", video_status: "pending" });
const queue = [
  item("render_1_ready", {
    status: "Complete", completed_at: now, customer: person("Ready Rita", "rita@example.com"),
    imported_photos: photos, selected_photos: photos,
  }),
  item("render_2_cancelled", { status: "Cancelled", progress: 0, customer: person("Cancelled Carl", "") }),
  item("render_3_sent", { status: "Complete", completed_at: now, sent_at: now, customer: person("Sent Sam", "sam@example.com") }),
];

const service = await startDevService(serviceProgram, home);
let server;
let context;
try {
  const login = await fetch(`${service.url}/api/login`, {
    method: "POST", headers: { "Content-Type": "application/json" }, body: JSON.stringify({ email: EMAIL, password: PASSWORD }),
  }).then((reply) => reply.json());
  assert.ok(login.auth_token, "the service signs the demo operator in");
  server = await startServer(serverProgram, serverArgs, {
    ...home.env, SORVANE_API_URL: service.url, SORVANE_HARNESS_TOKEN: login.auth_token,
  });

  let page;
  ({ context, page } = await openChromium(chromium, home.home));
  const problems = [];
  page.on("pageerror", (error) => problems.push(String(error)));
  await context.addInitScript(({ key, text }) => {
    if (!sessionStorage.getItem("queue-seeded")) {
      localStorage.setItem(key, text);
      sessionStorage.setItem("queue-seeded", "1");
    }
  }, { key: QUEUE_KEY, text: JSON.stringify(queue) });
  await page.goto(server.url);
  await page.waitForSelector('[data-screen="header"]', { timeout: 30000 });

  // Today's bookings fill the sidebar; the seeded customers have no jump date, so they are listed on every day.
  const sidebar = page.locator(".day-sidebar");
  await sidebar.getByText("Noah Bergström").waitFor({ timeout: 15000 });
  // The count reads matched against the bookings from the start, so it never switches form as footage arrives.
  assert.equal(await sidebar.locator(".day-sidebar-count").textContent(), "0/8 matched · +3");

  // A booking without footage opens its card; the code drawn on the page reads back through the core.
  await page.click('.customer-row-button:has-text("Noah Bergström")');
  await page.waitForSelector(".qr-square canvas");
  assert.equal(await page.locator(".booking-card-code").textContent(), "TANDEM-0917-02");
  if (process.env.SCREENSHOT) await page.screenshot({ path: process.env.SCREENSHOT.replace(/\.png$/, "-booking.png") });
  const square = await page.evaluate(() => {
    const canvas = document.querySelector(".qr-square canvas");
    const margin = Number(canvas.parentElement.dataset.quietZone);
    const framed = document.createElement("canvas");
    framed.width = framed.height = canvas.width + 2 * margin;
    const context2d = framed.getContext("2d");
    context2d.fillStyle = "#ffffff";
    context2d.fillRect(0, 0, framed.width, framed.height);
    context2d.drawImage(canvas, margin, margin);
    return framed.toDataURL("image/png").split(",")[1];
  });
  const image = path.join(home.home, "booking-code.png");
  writeFileSync(image, Buffer.from(square, "base64"));
  const decoded = JSON.parse(execFileSync(serverProgram, ["invoke", "decode_qr_from_frame", JSON.stringify({ imagePath: image })], {
    env: { ...process.env, ...home.env }, encoding: "utf8",
  }));
  assert.equal(decoded.found, true, "the core finds the drawn code");
  assert.equal(decoded.qr_code, "TANDEM-0917-02");

  // The queue screen, from the header.
  await page.click('button:has-text("Queue")');
  await page.waitForSelector(".queue-view");
  const headings = await page.locator(".queue-section-header h3").allTextContents();
  assert.deepEqual(headings, ["Ready to Send (1)", "Delivered Today (1)", "Failed (1)"]);
  assert.ok((await page.locator(".queue-header").textContent()).includes("0 pending • 1 ready to send"));

  // Sending an item with photos reviews them first; Back sends nothing.
  await page.click('[data-render="render_1_ready"] button[title="Send to rita@example.com"]');
  const review = page.locator('[role="dialog"][aria-label="Review photos before sending"]');
  await review.waitFor();
  assert.ok((await review.textContent()).includes("Before sending to Ready Rita — 2 of 2 selected"));
  await page.screenshot({ path: process.env.SCREENSHOT ?? path.join(home.home, "review.png") });
  await review.getByRole("button", { name: "Back" }).click();
  await review.waitFor({ state: "detached" });

  // Dismissing the cancelled item removes it from the stored queue.
  await page.click('[data-render="render_2_cancelled"] button[title="Dismiss — removes this queue entry only"]');
  await page.locator('[role="dialog"]').getByRole("button", { name: "Dismiss" }).click();
  await eventually("the dismissed item leaves the stored queue", async () =>
    !(await page.evaluate((key) => localStorage.getItem(key) ?? "", QUEUE_KEY)).includes("render_2_cancelled"));
  assert.deepEqual(await page.locator(".queue-section-header h3").allTextContents(), ["Ready to Send (1)", "Delivered Today (1)"]);
  assert.deepEqual(problems, [], "the page raised no error");
  console.log("queue_sidebar: passed");
} finally {
  await context?.close();
  await server?.stop();
  await service.stop();
  home.remove();
}
