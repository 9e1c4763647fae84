// A second video for a customer who was e-mailed already, in the built
// interface in Debian's chromium through the real core (`sorvane serve`) to
// the development service: the first item goes out by itself after sign-in;
// the second one's row says it is a second video, and its Send first asks,
// naming when the customer was e-mailed. Cancel sends nothing; "Send again"
// records the second, forced delivery. A third item holding a 0.1 s clip
// warns on its row and asks before it goes out.
//
//   node second_delivery.test.mjs <sorvane-dev-service> <sorvane> serve
//
// Exits 77 (skipped) only when chromium or playwright-core is not installed.
import { execFileSync } from "node:child_process";
import { mkdirSync } from "node:fs";
import path from "node:path";
import assert from "node:assert/strict";
import { eventually, privateHome, queueReadings, requireChromium, startDevService, untilDone } from "./page_session.mjs";
import { completedItem, openSeededQueuePage } from "./seeded_queue_page.mjs";

const [serviceProgram, serverProgram, ...serverArgs] = process.argv.slice(2);
const chromium = await requireChromium();

const home = privateHome("sorvane-second-delivery-");
const renders = path.join(home.dataHome, "video.sorvane.desktop", "renders");
mkdirSync(renders, { recursive: true });
const video = (name) => {
  const file = path.join(renders, `${name}.mp4`);
  execFileSync("ffmpeg", ["-v", "error", "-y", "-f", "lavfi", "-i", "testsrc2=size=640x360:rate=30:duration=2",
    "-c:v", "libx264", "-preset", "ultrafast", file]);
  return file;
};
const clip = (name, trimIn, trimOut) => ({
  path: path.join(home.home, "clips", `${name}.mp4`), filename: `${name}.mp4`, trim_in: trimIn, trim_out: trimOut,
  duration: 30, video_type: "skydive", included: true, order: 0, exit_time: trimIn + 1, detected_exit_time: trimIn + 1,
});

const service = await startDevService(serviceProgram);
let server;
let context;
try {
  const customers = (await service.control("GET", "state")).customers
    .filter((customer) => customer.email && customer.video_status !== "delivered");
  assert.ok(customers.length >= 2, "two demo customers with an address");
  const [noah, other] = customers;
  const deliveriesOf = async (customer) =>
    (await service.control("GET", "state")).deliveries.filter((entry) => entry.customer_id === customer.id);

  const first = completedItem({ id: "render_1765000000000_first", customer: noah, output_path: video("first"),
    clips: [clip("jump", 0, 6)], auto_send: true });
  const second = completedItem({ id: "render_1765000000001_second", customer: noah, output_path: video("second"),
    clips: [clip("jump2", 0, 6)] });
  const flash = completedItem({ id: "render_1765000000002_flash", customer: other, output_path: video("flash"),
    clips: [clip("flash", 12, 12.1)] });
  const opened = await openSeededQueuePage({
    chromium, home, service, serverProgram, serverArgs, queue: [first, second, flash],
  });
  ({ server, context } = opened);
  const { page, problems } = opened;

  // The first goes out by itself; the second waits for the operator.
  await untilDone("the first delivery", () => queueReadings(page, undefined, home), ({ items }) => {
    const reading = items.find((item) => item.id === first.id);
    assert.notEqual(reading.status, "Failed", `the send failed: ${reading.error}`);
    return reading.sent !== null;
  });
  const sentAt = (await opened.storedItem(first.id)).sent_at;
  assert.equal((await deliveriesOf(noah)).length, 1);
  const emailedAt = await page.evaluate((at) =>
    new Date(at).toLocaleTimeString(undefined, { hour: "2-digit", minute: "2-digit" }), sentAt);

  await page.evaluate(() => window.sorvaneStore.getState().setView("queue"));
  const row = page.locator(`[data-render="${second.id}"]`);
  await row.getByText(`Second video — delivered ${emailedAt}`).waitFor();

  // Asked first; Cancel sends nothing.
  const question = page.getByRole("dialog", { name: "Send a second video?" });
  await row.getByRole("button", { name: "Send", exact: true }).click();
  await question.getByText(`${noah.name} was e-mailed a video at ${emailedAt}.`).waitFor();
  await question.getByRole("button", { name: "Cancel" }).click();
  await question.waitFor({ state: "detached" });
  const declined = await opened.storedItem(second.id);
  assert.equal(declined.status, "Complete");
  assert.equal(declined.sent_at, undefined);
  assert.equal(declined.uploaded_video_url, undefined, "nothing was uploaded after Cancel");
  assert.equal((await deliveriesOf(noah)).length, 1);

  // Asked again; "Send again" delivers the second video, forced.
  await row.getByRole("button", { name: "Send", exact: true }).click();
  await question.getByRole("button", { name: "Send again" }).click();
  await eventually("the second video to be sent", async () => (await opened.storedItem(second.id))?.sent_at !== undefined, 60000);
  const deliveries = await deliveriesOf(noah);
  assert.deepEqual(deliveries.map((entry) => entry.forced), [false, true], "one plain and one forced delivery, no more");

  // The render holding a 0.1 s clip: warned on its row, asked before it goes out, nothing sent on Cancel.
  const flashRow = page.locator(`[data-render="${flash.id}"]`);
  await flashRow.getByText("A clip of this video is only 0.1 s long — check it with Preview or Edit before sending.").waitFor();
  const check = page.getByRole("dialog", { name: "Send this video?" });
  await flashRow.getByRole("button", { name: "Send", exact: true }).click();
  await check.getByRole("button", { name: "Cancel" }).click();
  await check.waitFor({ state: "detached" });
  assert.equal((await opened.storedItem(flash.id)).uploaded_video_url, undefined);
  assert.equal((await deliveriesOf(other)).length, 0);
  assert.deepEqual(problems, []);
} finally {
  await context?.close();
  await server?.stop();
  await service.stop();
  home.remove();
}
console.log("second delivery browser test passed");
