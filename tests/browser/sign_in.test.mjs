// Signing in to the built interface in Debian's chromium, served by
// `sorvane serve`. The service's four sign-in routes are answered inside the
// browser (the page's requests to the service origin never leave it).
//
//   node sign_in.test.mjs <service origin> <sorvane> serve
//
// Exits 77 (skipped) only when chromium or playwright-core is not installed.
import { existsSync, readFileSync } from "node:fs";
import assert from "node:assert/strict";
import { eventually, openChromium, privateHome, requireChromium, startServer } from "./page_session.mjs";

const [serviceOrigin, serverProgram, ...serverArgs] = process.argv.slice(2);
const chromium = await requireChromium();

const USER = { email: "op@dz.test", name: "Op", dropzone_id: 7, dropzone: { default_filming_mode: "handcam" } };
const PASSWORD = "longenough1";

// The service's side of sign-in: who may sign in, and which tokens it accepts.
function fakeService(page, acceptedTokens) {
  const seen = [];
  const cors = (origin) => ({
    "Access-Control-Allow-Origin": origin ?? "*",
    "Access-Control-Allow-Headers": "content-type, authorization",
    "Access-Control-Allow-Methods": "GET, POST, DELETE",
  });
  const answer = (route, status, body) =>
    route.fulfill({ status, contentType: "application/json", headers: cors(route.request().headers().origin), body: JSON.stringify(body) });
  return page.route(`${serviceOrigin}/api/**`, async (route) => {
    const request = route.request();
    const where = new URL(request.url()).pathname;
    if (request.method() === "OPTIONS") return route.fulfill({ status: 204, headers: cors(request.headers().origin) });
    const bearer = (request.headers().authorization ?? "").replace(/^Bearer /, "");
    seen.push(`${request.method()} ${where} ${bearer}`.trim());
    if (where === "/api/login") {
      const { email, password } = request.postDataJSON();
      if (email !== USER.email || password !== PASSWORD) return answer(route, 401, { success: false, error: "Invalid email or password" });
      acceptedTokens.add("tok-1");
      return answer(route, 200, { success: true, user: USER, auth_token: "tok-1" });
    }
    if (where === "/api/current_user") {
      return acceptedTokens.has(bearer) ? answer(route, 200, { success: true, user: USER })
        : answer(route, 401, { success: false, error: "Unauthorized" });
    }
    if (where === "/api/logout") return answer(route, 200, { success: true });
    return answer(route, 404, { success: false, error: "Not found" });
  }).then(() => seen);
}

const signedInLayout = (page) => page.waitForSelector('[data-screen="header"]', { timeout: 15000 });
const signInScreen = (page) => page.waitForSelector("text=Welcome Back", { timeout: 15000 });
const logHas = (home, line) => eventually(`"${line}" in the log`, () =>
  existsSync(home.logFile) && readFileSync(home.logFile, "utf8").includes(line));

async function session(env, steps) {
  const home = privateHome("sorvane-sign-in-");
  const { url, stop } = await startServer(serverProgram, serverArgs, { ...home.env, ...env });
  let context;
  try {
    let page;
    ({ context, page } = await openChromium(chromium, home.home));
    await steps(page, url, home);
  } finally {
    await context?.close();
    await stop();
    home.remove();
  }
}

// Sign in by hand, come back after a reload, and lose the sign-in when the
// service no longer accepts the token.
await session({}, async (page, url, home) => {
  const accepted = new Set();
  const seen = await fakeService(page, accepted);
  await page.goto(url);
  await signInScreen(page);

  await page.fill('input[placeholder="Email"]', USER.email);
  await page.fill('input[placeholder="Password"]', "wrong");
  await page.click('button[type="submit"]');
  await page.waitForSelector("text=Invalid email or password");

  await page.fill('input[placeholder="Password"]', PASSWORD);
  await page.click('button[type="submit"]');
  await signedInLayout(page);
  await logHas(home, "[frontend] app boot: isAuthenticated=true");
  const record = await page.evaluate(() => localStorage.getItem("sorvane-auth"));
  assert.deepEqual(JSON.parse(record), { state: { user: USER, isAuthenticated: true }, version: 0 });

  const bridge = await page.evaluate(async () => !!(await import("/sorvane-bridge.js")).platform?.credentials);
  if (bridge) {
    await page.reload();
    await signedInLayout(page);
    await eventually("the restored token checked", () => seen.includes("GET /api/current_user tok-1"));
    await page.waitForTimeout(500);
    assert.ok(await page.isVisible('[data-screen="header"]'), "still signed in after the check");
  } else {
    console.log("the host offers no credential store yet: the token lives in memory only; reload check skipped");
  }

  accepted.clear();
  await page.reload();
  await signInScreen(page);
  const after = JSON.parse(await page.evaluate(() => localStorage.getItem("sorvane-auth")));
  assert.deepEqual(after.state, { user: null, isAuthenticated: false });
});

// The automation hook's token signs the interface in once the service accepts it.
await session({ SORVANE_HARNESS_TOKEN: "harness-tok" }, async (page, url, home) => {
  const seen = await fakeService(page, new Set(["harness-tok"]));
  await page.goto(url);
  await signedInLayout(page);
  await logHas(home, "[frontend] harness auth: signed in from SORVANE_HARNESS_TOKEN");
  assert.ok(seen.includes("GET /api/current_user harness-tok"));
});
console.log("sign-in browser test passed");
