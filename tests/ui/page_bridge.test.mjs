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
// Each accepted call gets the next registration number; `held` keeps the
// acknowledgements back until the test releases them.
function fakeCore() {
  const core = { streams: [], posts: [], status: 202, registered: 0, parcels: new Map(), fetched: [], held: null };
  globalThis.fetch = async (path, init = {}) => {
    if (path.startsWith("/answers/")) {
      core.fetched.push(path);
      const body = core.parcels.get(decodeURIComponent(path.slice("/answers/".length).split("?")[0]));
      return { status: body ? 200 : 404, json: async () => body };
    }
    const post = { path, name: decodeURIComponent(path.split("/").pop()),
                   page: init.headers["X-Sorvane-Page"], call: init.headers["X-Sorvane-Call"],
                   args: JSON.parse(init.body), registered: ++core.registered };
    core.posts.push(post);
    const status = core.status;
    const response = { status, json: async () => "refused text",
                       headers: { get: (name) => (name === "X-Sorvane-Registered" ? String(post.registered) : null) } };
    if (!core.held) return response;
    return new Promise((resolve) => core.held.push(() => resolve(response)));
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
  // As a browser does, a message without an id carries the last id seen.
  core.send = (id, event, payload) => {
    if (id !== null) core.lastId = id;
    core.stream().fire("message", { lastEventId: core.lastId === undefined ? "" : String(core.lastId),
                                    data: JSON.stringify({ event, payload }) });
  };
  core.answer = (id, call, value, resolved = true) => core.send(id, "ipc-answer", { call, resolved, value });
  core.roster = (running, through) => core.send(null, "stream-calls", { running, through });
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

test("the roster a stream opens with settles every call neither running nor answered", async () => {
  const core = fakeCore();
  const m = await freshBridge();
  const answered = m.invoke("scan_video_for_qr", {});
  const lost = m.invoke("upload_video", {});
  const running = m.invoke("render_sequence", {});
  await tick();
  const [a, b, c] = core.posts;
  // What the stream replays comes before its roster.
  core.answer(3, a.call, "replayed");
  core.roster([c.call], 4);
  assert.equal(await answered, "replayed");
  await assert.rejects(lost, (e) => e === "The answer to upload_video was lost while the page was not connected; try again");

  // Registered after the roster: not judged by it, even when it is not listed.
  const later = m.invoke("get_render_progress", {});
  await tick();
  const settled = [];
  later.catch(() => settled.push("later"));
  running.catch(() => settled.push("running"));
  await tick();
  assert.deepEqual(settled, []);
  core.answer(4, c.call, "rendered");
  assert.equal(await running, "rendered");
  // The next stream's roster no longer shows it running: its answer is gone.
  core.roster([], 9);
  await assert.rejects(later, (e) => /answer to get_render_progress was lost/.test(e));
});

test("an acknowledgement that arrives after the roster is judged by it", async () => {
  const core = fakeCore();
  const m = await freshBridge();
  core.held = [];
  const before = m.invoke("delete_file", {});
  await tick();
  core.roster([], 5);
  core.registered = 6;
  const after = m.invoke("check_file_exists", {});
  await tick();
  core.roster([], 7);
  core.held.splice(0).forEach((release) => release());
  await assert.rejects(before, (e) => /answer to delete_file was lost/.test(e));
  core.answer(8, core.posts[1].call, [true, 1]);
  assert.deepEqual(await after, [true, 1]);
});

test("a large answer is fetched once from where the stream says; a gone one rejects clearly", async () => {
  const core = fakeCore();
  const m = await freshBridge();
  const image = m.invoke("read_image_base64", { path: "/p.jpg" });
  const gone = m.invoke("read_image_base64", { path: "/q.jpg" });
  await tick();
  core.parcels.set("tok1", { call: core.posts[0].call, resolved: true, value: "A".repeat(1000) });
  core.send(1, "ipc-answer", { call: core.posts[0].call, parcel: "tok1" });
  core.send(2, "ipc-answer", { call: core.posts[1].call, parcel: "tok2" });
  assert.equal(await image, "A".repeat(1000));
  await assert.rejects(gone, (e) => e === "The answer to read_image_base64 could not be fetched: HTTP 404; try again");
  assert.equal(core.fetched[0], `/answers/tok1?page=${core.posts[0].page}`);
  // Fetching is under way, not pending on the stream: a roster leaves it alone.
  core.roster([], 99);
});

test("a core of another run rejects every open call, and its ids are not taken for repeats", async () => {
  const core = fakeCore();
  const m = await freshBridge();
  const orphaned = m.invoke("detect_skydive_moments", {});
  await tick();
  core.send(5, "media-copy-progress", {});
  core.send(null, "stream-gap", { restarted: true });
  await assert.rejects(orphaned, (e) => /answer to detect_skydive_moments was lost/.test(e));
  // The new run counts its ids from 1 again; they are not taken for repeats.
  const next = m.invoke("echo", {});
  await tick();
  core.answer(1, core.posts.at(-1).call, "from the new run");
  assert.equal(await next, "from the new run");
});
