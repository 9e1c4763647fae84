// The page's bridge module in node, with the browser's fetch and
// EventSource stood in for: calls matched to their answers, a stream that
// resumes where it stopped, and what a resumed page does with lost answers.
//
//   node --test page_bridge.test.mjs
import { test } from "node:test";
import assert from "node:assert/strict";
import { fileURLToPath } from "node:url";

const BRIDGE = fileURLToPath(new URL("../../ui/page/sorvane-bridge.js", import.meta.url));

// One simulated core: takes calls, and lets the test send stream messages.
function fakeCore() {
  const core = { streams: [], posts: [], status: 202 };
  globalThis.fetch = async (path, init) => {
    core.posts.push({ path, name: decodeURIComponent(path.split("/").pop()),
                      page: init.headers["X-Sorvane-Page"], call: init.headers["X-Sorvane-Call"],
                      args: JSON.parse(init.body) });
    const status = core.status;
    return { status, json: async () => "refused text" };
  };
  class FakeEventSource {
    static CLOSED = 2;
    constructor(url) {
      this.url = url;
      this.readyState = 1;
      this.listeners = {};
      core.streams.push(this);
      queueMicrotask(() => this.fire("open", {}));
    }
    addEventListener(type, listener) {
      (this.listeners[type] ??= []).push(listener);
    }
    fire(type, event) {
      for (const listener of this.listeners[type] ?? []) listener(event);
    }
    close() {
      this.readyState = FakeEventSource.CLOSED;
    }
  }
  globalThis.EventSource = FakeEventSource;
  core.stream = () => core.streams.at(-1);
  core.send = (id, event, payload) =>
    core.stream().fire("message", { lastEventId: id === null ? "" : String(id), data: JSON.stringify({ event, payload }) });
  core.answer = (id, call, value, resolved = true) => core.send(id, "ipc-answer", { call, resolved, value });
  return core;
}

let loads = 0;
async function freshBridge() {
  loads += 1;
  return import(`${BRIDGE}?load=${loads}`);
}

const tick = () => new Promise((resolve) => setTimeout(resolve, 0));

test("answers reach their own calls in any order, rejections keep their text", async () => {
  const core = fakeCore();
  const m = await freshBridge();
  const first = m.invoke("scan_video_for_qr", { videoPath: "/a.mp4" });
  const second = m.invoke("get_render_progress");
  const third = m.invoke("copy_files_to_directory", {});
  await tick();
  const [a, b, c] = core.posts;
  assert.equal(a.name, "scan_video_for_qr");
  assert.deepEqual(a.args, { videoPath: "/a.mp4" });
  assert.equal(new Set(core.posts.map((p) => p.page)).size, 1);
  assert.equal(new Set(core.posts.map((p) => p.call)).size, 3);
  assert.match(core.stream().url, new RegExp(`^/events\\?page=${a.page}$`));

  core.answer(1, b.call, { progress: 0.5 });
  core.answer(2, c.call, "Parent directory does not exist", false);
  core.answer(3, a.call, { found: false });
  assert.deepEqual(await second, { progress: 0.5 });
  await assert.rejects(third, (e) => e === "Parent directory does not exist");
  assert.deepEqual(await first, { found: false });
});

test("a call refused by its request rejects at once with the request's text", async () => {
  const core = fakeCore();
  const m = await freshBridge();
  core.status = 400;
  await assert.rejects(m.invoke("echo", {}), (e) => e === "refused text");
  core.status = 403;
  await assert.rejects(m.invoke("echo", {}), (e) => e === "The application refused echo (HTTP 403)");
});

test("a stream the browser gave up on is opened again after the last event seen, nothing twice", async () => {
  const core = fakeCore();
  const m = await freshBridge();
  const seen = [];
  await m.listen("media-copy-progress", ({ payload }) => seen.push(payload.n));
  const call = m.invoke("upload_video", {});
  await tick();
  core.send(7, "media-copy-progress", { n: 1 });
  const dropped = core.stream();
  dropped.readyState = 2;
  dropped.fire("error", {});
  await new Promise((resolve) => setTimeout(resolve, 1100));
  assert.equal(core.streams.length, 2);
  assert.match(core.stream().url, /&last=7$/);
  core.send(7, "media-copy-progress", { n: 1 }); // overlap
  core.send(8, "media-copy-progress", { n: 2 });
  core.answer(9, core.posts[0].call, "done");
  assert.equal(await call, "done");
  assert.deepEqual(seen, [1, 2]);
});

test("a gap rejects exactly the calls whose answers were dropped; another run rejects them all", async () => {
  const core = fakeCore();
  const m = await freshBridge();
  const lost = m.invoke("upload_video", {});
  const kept = m.invoke("scan_video_for_qr", {});
  await tick();
  core.send(5, "media-copy-progress", {});
  core.send(null, "stream-gap", { lost: [core.posts[0].call], restarted: false });
  await assert.rejects(lost, (e) => e === "The answer to upload_video was lost while the page was not connected; try again");
  core.answer(6, core.posts[1].call, "still answered");
  assert.equal(await kept, "still answered");

  const orphaned = m.invoke("detect_skydive_moments", {});
  await tick();
  core.send(null, "stream-gap", { lost: [], restarted: true });
  await assert.rejects(orphaned, (e) => /answer to detect_skydive_moments was lost/.test(e));
  // The new run counts its ids from 1 again; they are not taken for repeats.
  const next = m.invoke("echo", {});
  await tick();
  core.answer(1, core.posts.at(-1).call, "from the new run");
  assert.equal(await next, "from the new run");
});
