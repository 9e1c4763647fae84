// One dropzone day in the real page: the development service with its demo
// dropzone, `sorvane serve` signed in as the demo operator (the automation
// hook), Debian's chromium on it, and a card world whose volumes root the
// core watches. Shared by the end-to-end scenarios; each reads like the
// operator's steps.
import path from "node:path";
import assert from "node:assert/strict";
import { cardWorld, missingMediaTool } from "../../tools/fixtures/card_world.mjs";
import { eventually, openChromium, privateHome, queueReadings, requireChromium, startDevService, startServer, untilDone } from "./page_session.mjs";

export const DEMO_EMAIL = "operator@demo.sorvane.test";
export const DEMO_PASSWORD = "sorvane-demo";
export const QUEUE_KEY = "sorvane_render_queue";

// Plain booking codes of the development service's demo customers.
export const DEMO_CODES = {
  "Noah Bergström": "TANDEM-0917-02",
  "Liam Virtanen": "DZ-BOOKING-48213",
  "Sofia Jensen": "SV2026-000731",
};

/** Everything the page sends to the core and hears back, in order; runs before the page's own scripts. */
export function recordBridgeTraffic() {
  const log = [];
  window.__bridgeLog = log;
  const realFetch = window.fetch.bind(window);
  window.fetch = (input, init) => {
    const url = typeof input === "string" ? input : input.url;
    if (url.startsWith("/ipc/")) {
      let args = {};
      try {
        args = JSON.parse(init?.body ?? "{}");
      } catch {}
      log.push({ kind: "call", name: decodeURIComponent(url.slice(5)), id: init?.headers?.["X-Sorvane-Call"], args });
    }
    return realFetch(input, init);
  };
  const RealEventSource = window.EventSource;
  window.EventSource = class extends RealEventSource {
    constructor(...args) {
      super(...args);
      this.addEventListener("message", (message) => {
        try {
          log.push({ kind: "event", ...JSON.parse(message.data) });
        } catch {}
      });
    }
  };
}

/** Reading a recorded bridge log: calls by name, their answers and the events. */
export const bridge = {
  call: (log, name, test = () => true) => log.find((entry) => entry.kind === "call" && entry.name === name && test(entry.args)),
  calls: (log, name) => log.filter((entry) => entry.kind === "call" && entry.name === name),
  answerIndex: (log, call) => (call
    ? log.findIndex((entry) => entry.kind === "event" && entry.event === "ipc-answer" && entry.payload.call === call.id)
    : -1),
  answer(log, call) {
    const index = bridge.answerIndex(log, call);
    return index >= 0 ? log[index].payload : undefined;
  },
  events: (log, name) => log.filter((entry) => entry.kind === "event" && entry.event === name),
};

async function signInToken(service) {
  const login = await fetch(`${service.url}/api/login`, {
    method: "POST",
    headers: { "Content-Type": "application/json" },
    body: JSON.stringify({ email: DEMO_EMAIL, password: DEMO_PASSWORD }),
  }).then((reply) => reply.json());
  assert.ok(login.auth_token, "the service signs the demo operator in");
  return login.auth_token;
}

/**
 * Opens the day: `programs` are { fixture, service, server, serverArgs }.
 * `port` fixes the app server's port, so a restarted core serves the same
 * origin and the page finds its stored queue again. `seedQueue` items are put
 * in the page's stored queue before its first load. Renders use the Preview
 * preset unless `finalPreset` asks for the one customers get: the walks judge
 * the edit and its road, not the final encoder.
 */
export async function openDropzoneDay(programs, { prefix, port, seedQueue, finalPreset = false } = {}) {
  const missing = missingMediaTool();
  if (missing) {
    console.log(`${missing} is not installed; skipping`);
    process.exit(77);
  }
  const chromium = await requireChromium();
  const home = privateHome(prefix ?? "sorvane-day-");
  const world = cardWorld({
    volumes: home.env.SORVANE_VOLUMES_ROOT,
    staging: path.join(home.home, "staging"),
    fixtureProgram: programs.fixture,
  });
  const service = await startDevService(programs.service, home);
  const day = { home, world, service, problems: [], consoleLines: [], server: null, context: null, page: null };
  try {
    day.token = await signInToken(service);
    const serverArgs = port ? [...programs.serverArgs, "--port", String(port)] : programs.serverArgs;
    day.env = { ...home.env, SORVANE_API_URL: service.url, SORVANE_HARNESS_TOKEN: day.token };
    if (!finalPreset) day.env.SORVANE_HARNESS_RENDER_QUALITY = "preview";
    day.startCore = () => startServer(programs.server, serverArgs, day.env);
    day.server = await day.startCore();
    ({ context: day.context, page: day.page } = await openChromium(chromium, home.home));
    day.page.on("console", (message) => day.consoleLines.push(message.text()));
    day.page.on("pageerror", (error) => day.problems.push(String(error)));
    if (seedQueue) {
      await day.context.addInitScript(({ key, text }) => {
        if (!sessionStorage.getItem("queue-seeded")) {
          localStorage.setItem(key, text);
          sessionStorage.setItem("queue-seeded", "1");
        }
      }, { key: QUEUE_KEY, text: JSON.stringify(seedQueue) });
    }
    await day.context.addInitScript(recordBridgeTraffic);
    await day.page.goto(day.server.url);
    await day.page.waitForSelector('[data-screen="header"]', { timeout: 30000 });
  } catch (error) {
    await closeDropzoneDay(day);
    throw error;
  }

  day.traffic = () => day.page.evaluate(() => window.__bridgeLog ?? []);
  day.storedQueue = async () => JSON.parse(await day.page.evaluate((key) => localStorage.getItem(key), QUEUE_KEY) ?? "[]");
  day.serviceState = () => service.control("GET", "state");
  day.customer = async (name) => (await day.serviceState()).customers.find((customer) => customer.name === name);
  day.toasts = () => day.page.locator(".toast-message").allTextContents();
  /** Closes the toast saying `text` and waits until it is gone. */
  day.closeToast = async (text) => {
    const toast = day.page.locator(".toast", { hasText: text });
    await toast.getByRole("button", { name: "Close" }).click();
    await toast.waitFor({ state: "detached" });
  };
  day.seeText = (text, timeout = 30000) => day.page.getByText(text, { exact: false }).first().waitFor({ timeout });

  /** The operator arms formatting: the header's storage-safety switch, then the confirmation. */
  day.armFormatting = async () => {
    const page = day.page;
    await page.getByRole("button", { name: "Storage Safety" }).click();
    await page.getByText("Format SD card after safe import").click();
    const confirm = page.getByRole("alertdialog");
    await confirm.getByText("Enable SD card formatting?").waitFor();
    await confirm.getByRole("button", { name: "Enable for This Session" }).click();
    await confirm.waitFor({ state: "detached" });
  };

  /** Inserts `card` and waits for the page to announce its automatic copy. */
  day.insertCard = async (card) => {
    card.insert();
    await day.seeText(`Card ${card.name} detected — copying into Sorvane automatically`, 20000);
  };

  /**
   * The core ends and starts again; the page reloads on the new run's
   * address. `sudden` ends it at once, whatever it is doing. Without
   * `signedIn` the caller waits for what comes next itself: a sign-in kept
   * only in memory is gone, and the page may show its header for a moment
   * before it asks to sign in.
   */
  day.restartCore = async ({ sudden = false, signedIn = true } = {}) => {
    await (sudden ? day.server.kill() : day.server.stop());
    day.server = await day.startCore();
    await day.page.goto(day.server.url);
    if (signedIn) await day.page.waitForSelector('[data-screen="header"]', { timeout: 30000 });
  };

  /**
   * Presses the sidebar's "Auto-Edit & Queue All" and resolves with the
   * toast telling its outcome. Clicked in the moment between two processing
   * passes it asks to wait; the operator closes that and clicks again once
   * the button is enabled. `beforeClick` sees the button each time.
   */
  day.queueAll = async (beforeClick = async () => {}) => {
    const button = day.page.getByRole("complementary", { name: "Customers" }).getByRole("button", { name: /^Auto-Edit & Queue All/ });
    const BUSY = "Wait for the current processing to finish";
    let outcome;
    for (let attempt = 1; attempt <= 5 && (outcome === undefined || outcome === BUSY); attempt += 1) {
      await eventually("the batch button to be enabled", () => button.isEnabled(), 180000);
      await beforeClick(button);
      await button.click();
      await eventually("the batch's outcome", async () => {
        outcome = (await day.toasts()).find((text) => text === BUSY || /^\d+ queued/.test(text));
        return outcome !== undefined;
      }, 120000);
      if (outcome === BUSY) await day.closeToast(BUSY);
    }
    return outcome;
  };

  day.close = () => closeDropzoneDay(day);
  return day;
}

export async function closeDropzoneDay(day) {
  await day.context?.close();
  await day.server?.stop();
  await day.service.stop();
  day.home.remove();
}

export { eventually, queueReadings, untilDone };
