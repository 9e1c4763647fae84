// Signing in to the built interface in Debian's chromium, served by
// `sorvane serve`, against the real development service: the page sends its
// sign-in requests to the address the core runs against, nothing reroutes
// them.
//
//   node sign_in.test.mjs <sorvane-dev-service> <sorvane> serve
//
// Exits 77 (skipped) only when chromium or playwright-core is not installed.
import { existsSync, readFileSync } from "node:fs";
import assert from "node:assert/strict";
import { eventually, openChromium, privateHome, requireChromium, startDevService, startServer } from "./page_session.mjs";

const [serviceProgram, serverProgram, ...serverArgs] = process.argv.slice(2);
const chromium = await requireChromium();

// The development service's demo operator.
const EMAIL = "operator@demo.sorvane.test";
const PASSWORD = "sorvane-demo";

const signedInLayout = (page) => page.waitForSelector('[data-screen="header"]', { timeout: 15000 });
const signInScreen = (page) => page.waitForSelector("text=Welcome Back", { timeout: 15000 });
const logHas = (home, line) => eventually(`"${line}" in the log`, () =>
  existsSync(home.logFile) && readFileSync(home.logFile, "utf8").includes(line));

const service = await startDevService(serviceProgram);
// What the service received: "METHOD /path Bearer-token" per request.
const received = async () => (await service.control("GET", "requests")).map((request) => {
  const auth = request.headers.find(([name]) => name.toLowerCase() === "authorization")?.[1] ?? "";
  return `${request.method} ${request.target} ${auth.replace(/^Bearer /, "")}`.trim();
});

async function session(env, steps) {
  const home = privateHome("sorvane-sign-in-");
  const { url, stop } = await startServer(serverProgram, serverArgs, { ...home.env, SORVANE_API_URL: service.url, ...env });
  let context;
  try {
    let page;
    ({ context, page } = await openChromium(chromium, home.home));
    const failed = [];
    // A reload cancels what is in flight (the event stream); that is no failure.
    page.on("requestfailed", (request) => {
      const why = request.failure()?.errorText ?? "";
      if (why !== "net::ERR_ABORTED") failed.push(`${request.url()}: ${why}`);
    });
    page.on("response", (response) => { if (response.status() === 404) failed.push(`${response.url()}: 404`); });
    await steps(page, url, home);
    assert.deepEqual(failed, [], "every request of the page was answered");
  } finally {
    await context?.close();
    await stop();
    home.remove();
  }
}

try {
  // Sign in by hand, come back after a reload, and lose the sign-in when the
  // service no longer knows the session.
  await session({}, async (page, url, home) => {
    await page.goto(url);
    await signInScreen(page);
    const service_url = await page.evaluate(() => document.querySelector('meta[name="sorvane-service-url"]')?.content);
    assert.equal(service_url, service.url, "the page is handed the address the core runs against");

    await page.fill('input[placeholder="Email"]', EMAIL);
    await page.fill('input[placeholder="Password"]', "wrong-password");
    await page.click('button[type="submit"]');
    await page.waitForSelector("text=Invalid email or password");

    await page.fill('input[placeholder="Password"]', PASSWORD);
    await page.click('button[type="submit"]');
    await signedInLayout(page);
    await logHas(home, "[frontend] app boot: isAuthenticated=true");
    const record = JSON.parse(await page.evaluate(() => localStorage.getItem("sorvane-auth")));
    assert.equal(record.state.isAuthenticated, true);
    assert.equal(record.state.user.email, EMAIL);
    assert.ok(!JSON.stringify(record).includes("auth_token"), "the token stays out of web storage");
    assert.ok((await received()).includes("POST /api/login"));

    const bridge = await page.evaluate(async () => !!(await import("/sorvane-bridge.js")).platform?.credentials);
    if (bridge) {
      await page.reload();
      await signedInLayout(page);
      await eventually("the restored token checked", async () =>
        (await received()).some((line) => line.startsWith("GET /api/current_user ")));
      await page.waitForTimeout(500);
      assert.ok(await page.isVisible('[data-screen="header"]'), "still signed in after the check");
    } else {
      console.log("the host offers no credential store yet: the token lives in memory only; reload check skipped");
    }

    await service.control("POST", "reset");
    await page.reload();
    await signInScreen(page);
    const after = JSON.parse(await page.evaluate(() => localStorage.getItem("sorvane-auth")));
    assert.deepEqual(after.state, { user: null, isAuthenticated: false });
  });

  // The automation hook's token signs the interface in once the service accepts it.
  const login = await fetch(`${service.url}/api/login`, {
    method: "POST",
    headers: { "Content-Type": "application/json" },
    body: JSON.stringify({ email: EMAIL, password: PASSWORD }),
  }).then((reply) => reply.json());
  assert.ok(login.auth_token, "the service signs the demo operator in");
  await session({ SORVANE_HARNESS_TOKEN: login.auth_token }, async (page, url, home) => {
    await page.goto(url);
    await signedInLayout(page);
    await logHas(home, "[frontend] harness auth: signed in from SORVANE_HARNESS_TOKEN");
    assert.ok((await received()).includes(`GET /api/current_user ${login.auth_token}`));
  });
} finally {
  await service.stop();
}
console.log("sign-in browser test passed");
