// A signed-in page of the real core whose render queue is in web storage
// before the interface's store reads it: the runner and the delivery start on
// their own after the automation sign-in.
import { demoSignInToken, openChromium, startServer } from "./page_session.mjs";

export const QUEUE_KEY = "sorvane_render_queue";

/**
 * Starts `serverProgram serverArgs` against `service` with `queue` stored and
 * opens its page; resolves with the server, the browser context and page,
 * what the page logs and throws, and a reader of one stored item.
 */
export async function openSeededQueuePage({ chromium, home, service, serverProgram, serverArgs, queue }) {
  const token = await demoSignInToken(service);
  const server = await startServer(serverProgram, serverArgs,
    { ...home.env, SORVANE_API_URL: service.url, SORVANE_HARNESS_TOKEN: token });
  let context;
  try {
    let page;
    ({ context, page } = await openChromium(chromium, home.home));
    const consoleLines = [];
    page.on("console", (message) => consoleLines.push(message.text()));
    const problems = [];
    page.on("pageerror", (error) => problems.push(String(error)));
    // Seeded once: a reload keeps what the interface wrote since.
    await context.addInitScript(({ key, text }) => {
      if (!sessionStorage.getItem("queue-seeded")) {
        localStorage.setItem(key, text);
        sessionStorage.setItem("queue-seeded", "1");
      }
    }, { key: QUEUE_KEY, text: JSON.stringify(queue) });
    await page.goto(server.url);
    await page.waitForSelector('[data-screen="header"]', { timeout: 30000 });
    const storedItem = async (id) =>
      JSON.parse(await page.evaluate((key) => localStorage.getItem(key), QUEUE_KEY) ?? "[]").find((entry) => entry.id === id);
    return { server, context, page, consoleLines, problems, storedItem };
  } catch (error) {
    await context?.close();
    await server.stop();
    throw error;
  }
}
