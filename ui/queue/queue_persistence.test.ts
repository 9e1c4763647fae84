// The stored queue: pruning, repairs of cut-off work, per-item reading with
// the unreadable text kept aside, which changes are written, and the one
// notice of a failed write.
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { useAppStore } from "../core/app_store";
import { startStoreReactions } from "../core/store_reactions";
import {
  INTERRUPTED_UPLOAD_TEXT, isAutoSendEligible, loadRenderQueue, RENDER_QUEUE_KEY, renderQueueChanged,
  resetQueueWriteFailure, saveRenderQueue, UNREADABLE_QUEUE_KEY, type QueueStorage,
} from "./queue_persistence";
import type { RenderQueueItem } from "./render_queue_item";

const NOW = Date.parse("2026-12-17T12:00:00.000Z");
const daysAgo = (days: number) => new Date(NOW - days * 86_400_000).toISOString();

const item = (id: string, fields: Partial<RenderQueueItem> = {}): RenderQueueItem => ({
  id, source_clips: [], clips: [{ path: "/cards/a.mp4", trim_in: 0, trim_out: 10, duration: 10, order: 0 }],
  duck_intro: false, filming_mode: "handcam", canopy_start_secs: null, canopy_end_secs: null,
  ending_style: "fade_black", clip_transitions: [{ kind: "cut", duration_secs: 0 }], replay_clip_index: -1,
  replay_at_secs: 0, replay_slomo_secs: 0, replay_speed: 0, slomo_style: 0,
  output_path: `/renders/${id}.mp4`, status: "Queued", progress: 0, created_at: daysAgo(1),
  social_enabled: true, stills_enabled: true, ...fields,
});

/** Web storage in memory, counting writes; `failWrites` makes every write throw like a full quota. */
class MemoryStorage implements QueueStorage {
  values = new Map<string, string>();
  writes = 0;
  failWrites = false;
  getItem(key: string) {
    return this.values.get(key) ?? null;
  }
  setItem(key: string, value: string) {
    if (this.failWrites) throw new DOMException("The quota has been exceeded.", "QuotaExceededError");
    this.writes += 1;
    this.values.set(key, value);
  }
  removeItem(key: string) {
    this.values.delete(key);
  }
}

let storage: MemoryStorage;
const store = (items: unknown) => storage.values.set(RENDER_QUEUE_KEY, typeof items === "string" ? items : JSON.stringify(items));
const load = () => loadRenderQueue(storage, NOW);

beforeEach(() => {
  storage = new MemoryStorage();
  resetQueueWriteFailure();
  vi.spyOn(console, "log").mockImplementation(() => {});
  vi.spyOn(console, "warn").mockImplementation(() => {});
});
afterEach(() => vi.restoreAllMocks());

describe("pruning at start", () => {
  it.each([
    ["a sent item 31 days old", { status: "Complete", sent_at: daysAgo(31) }, false],
    ["a rendered, never-sent item of the same age", { status: "Complete", created_at: daysAgo(31), completed_at: daysAgo(31) }, true],
    ["a sent item archived since", { status: "Complete", sent_at: daysAgo(31), archived_at: daysAgo(2) }, true],
    ["a sent item 29 days old", { status: "Complete", sent_at: daysAgo(29) }, true],
    ["a cancelled item created 31 days ago", { status: "Cancelled", created_at: daysAgo(31) }, false],
    ["a cancelled item archived later", { status: "Cancelled", created_at: daysAgo(31), archived_at: daysAgo(3) }, true],
    ["a failed item of 100 days", { status: "Failed", created_at: daysAgo(100), sent_at: daysAgo(100), error: "x" }, true],
    ["an item whose time does not parse", { status: "Complete", sent_at: "yesterday-ish" }, true],
  ] as const)("%s: kept = %s", (_name, fields, kept) => {
    store([item("old", fields as Partial<RenderQueueItem>), item("fresh")]);
    expect(load().map((i) => i.id)).toEqual(kept ? ["old", "fresh"] : ["fresh"]);
  });

  it("writes the pruned list back at once and says how many went", () => {
    store([item("sent", { status: "Complete", sent_at: daysAgo(40) }), item("fresh")]);
    load();
    expect(JSON.parse(storage.getItem(RENDER_QUEUE_KEY)!).map((i: RenderQueueItem) => i.id)).toEqual(["fresh"]);
    expect(console.log).toHaveBeenCalledWith("[renderQueue] Pruned 1 resolved render(s) older than 30 days");
  });
});

describe("repairs of work a quit cut off", () => {
  it("puts renders back in line and stops interrupted uploads for the operator", () => {
    const stored = [
      item("rendering", { status: "Processing", progress: 42 }),
      item("encoding", { status: "Encoding", progress: 90 }),
      item("uploading", { status: "Uploading", progress: 55, auto_send: true, upload_progress_id: "p1", completed_at: daysAgo(0) }),
      item("failed", { status: "Failed", error: "Render failed" }),
    ];
    store(stored);
    const text = storage.getItem(RENDER_QUEUE_KEY);
    const loaded = load();
    expect(loaded.map((i) => [i.status, i.progress])).toEqual([["Queued", 0], ["Queued", 0], ["Complete", 0], ["Failed", 0]]);
    expect(loaded[2]).toMatchObject({ auto_send: false, error: INTERRUPTED_UPLOAD_TEXT, completed_at: daysAgo(0) });
    expect(loaded[2]).not.toHaveProperty("upload_progress_id");
    // The repairs reach storage with the next write, not at load.
    expect(storage.getItem(RENDER_QUEUE_KEY)).toBe(text);
    expect(storage.writes).toBe(0);
  });
});

describe("a restart", () => {
  it("the store starts with the stored queue, repaired", async () => {
    localStorage.setItem(RENDER_QUEUE_KEY, JSON.stringify([item("done", { status: "Complete" }), item("busy", { status: "Processing", progress: 60 })]));
    vi.resetModules();
    const { useAppStore: restarted } = await import("../core/app_store");
    expect(restarted.getState().renderQueue.map((i) => [i.id, i.status, i.progress])).toEqual([
      ["done", "Complete", 0], ["busy", "Queued", 0],
    ]);
  });
});

describe("stored text that cannot be read", () => {
  it.each([
    ["text that is not JSON", "{not json"],
    ["JSON that is not a list", '{"id":"r1"}'],
  ])("%s gives an empty queue and is kept aside before anything overwrites it", (_name, text) => {
    store(text);
    expect(load()).toEqual([]);
    expect(storage.getItem(RENDER_QUEUE_KEY)).toBe(text);
    expect(storage.getItem(UNREADABLE_QUEUE_KEY)).toBe(text);
    saveRenderQueue([item("new")], storage);
    expect(storage.getItem(UNREADABLE_QUEUE_KEY)).toBe(text);
  });

  it("one bad item loses only itself; the whole text is kept aside", () => {
    const text = JSON.stringify([item("good1"), { id: "bad", status: "Complete" }, 7, item("good2", { status: "Bogus" as never }), item("good3")]);
    store(text);
    expect(load().map((i) => i.id)).toEqual(["good1", "good3"]);
    expect(storage.getItem(UNREADABLE_QUEUE_KEY)).toBe(text);
  });

  it("missing or empty storage is simply an empty queue", () => {
    expect(load()).toEqual([]);
    store("");
    expect(load()).toEqual([]);
    expect(storage.getItem(UNREADABLE_QUEUE_KEY)).toBeNull();
  });
});

describe("which changes are written", () => {
  const base = [item("r1", { customer: { id: "c1", name: "Ann", email: "ann@x.test", jump_date: "", qr_code: "", video_status: "" } })];
  it.each([
    ["progress alone", { progress: 50 }, false],
    ["the completion stage alone", { completion_stage: "Extracting stills…" }, false],
    ["photos missing versus none", { selected_photos: [] }, false],
    ["the status", { status: "Processing" }, true],
    ["the error", { error: "Render failed" }, true],
    ["auto-send", { auto_send: true }, true],
    ["the photo choice", { selected_photos: ["/p/1.jpg"] }, true],
    ["the customer's address", { customer: { ...base[0].customer!, email: "ann@y.test" } }, true],
  ] as const)("%s: written = %s", (_name, change, written) => {
    expect(renderQueueChanged([{ ...base[0], ...(change as Partial<RenderQueueItem>) }], base)).toBe(written);
  });

  it("a new or removed item is a change", () => {
    expect(renderQueueChanged([...base, item("r2")], base)).toBe(true);
    expect(renderQueueChanged([], base)).toBe(true);
  });

  it("the store reaction saves a real change and leaves progress ticks alone", () => {
    const setItem = vi.spyOn(Storage.prototype, "setItem");
    const stop = startStoreReactions();
    try {
      useAppStore.setState({ renderQueue: [item("r1")] });
      const written = () => setItem.mock.calls.filter(([key]) => key === RENDER_QUEUE_KEY).length;
      expect(written()).toBe(1);
      useAppStore.setState((s) => ({ renderQueue: s.renderQueue.map((i) => ({ ...i, progress: 30 })) }));
      expect(written()).toBe(1);
      useAppStore.setState((s) => ({ renderQueue: s.renderQueue.map((i) => ({ ...i, status: "Processing" as const })) }));
      expect(written()).toBe(2);
      expect(JSON.parse(localStorage.getItem(RENDER_QUEUE_KEY)!)[0]).toMatchObject({ status: "Processing", progress: 30 });
    } finally {
      stop();
    }
  });
});

describe("a failed write", () => {
  it("is told once, and again only after a write has worked", () => {
    const notices: string[] = [];
    const notice = (reason: string) => notices.push(reason);
    storage.failWrites = true;
    expect(saveRenderQueue([item("r1")], storage, notice)).toBe(false);
    expect(saveRenderQueue([item("r1"), item("r2")], storage, notice)).toBe(false);
    expect(notices).toEqual(["The quota has been exceeded."]);
    storage.failWrites = false;
    expect(saveRenderQueue([item("r1")], storage, notice)).toBe(true);
    storage.failWrites = true;
    saveRenderQueue([item("r1"), item("r3")], storage, notice);
    expect(notices).toHaveLength(2);
  });

  it("shows the operator an error toast through the store reaction", () => {
    vi.spyOn(Storage.prototype, "setItem").mockImplementation(() => {
      throw new DOMException("The quota has been exceeded.", "QuotaExceededError");
    });
    const stop = startStoreReactions();
    try {
      useAppStore.setState({ renderQueue: [item("r1")] });
      useAppStore.setState({ renderQueue: [item("r1"), item("r2")] });
      const toasts = useAppStore.getState().notifications;
      expect(toasts.map((t) => t.type)).toEqual(["error"]);
      expect(toasts[0].message).toContain("The render queue could not be saved (The quota has been exceeded.)");
    } finally {
      stop();
    }
  });
});

describe("automatic delivery", () => {
  const jump = { path: "/j.mp4", trim_in: 0, trim_out: 9, duration: 9, order: 0, video_type: "skydive" as const, detected_exit_time: 12 };
  const withEmail = (email: string) => ({ id: "c1", name: "Ann", email, jump_date: "", qr_code: "", video_status: "" });
  it.each([
    ["a detected jump and a valid address", [jump], "ann@dz.test", true],
    ["an address with no dot after the at sign", [jump], "ann@dztest", false],
    ["an address with a space", [jump], "ann smith@dz.test", false],
    ["a jump without a detected exit", [{ ...jump, detected_exit_time: undefined }], "ann@dz.test", false],
    ["a detected jump left out of the edit", [{ ...jump, included: false }], "ann@dz.test", false],
  ])("%s: %s", (_name, clips, email, eligible) => {
    expect(isAutoSendEligible({ source_clips: clips, customer: withEmail(email) })).toBe(eligible);
  });
});
