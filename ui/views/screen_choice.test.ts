import { describe, expect, it } from "vitest";
import type { Customer } from "../core/backend_records";
import type { AppState } from "../core/app_store";
import { autoSelection, chooseMainScreen } from "./screen_choice";

const customer = (id: string): Customer => ({ id, name: id, email: "", jump_date: "", qr_code: "", video_status: "" });
const video = { id: "v", path: "/a.mp4" } as AppState["video"];
const base = {
  view: "edit" as const, selectedCustomerId: "c1", importedVideos: [], dayManifest: [customer("c1")], renderQueue: [], video: null,
};

describe("main screen", () => {
  it.each<[string, Record<string, unknown>, string]>([
    ["the queue view", { view: "queue", video }, "queue"],
    ["the import view", { view: "import", video }, "import"],
    ["a manifest customer with nothing yet", {}, "booking"],
    ["… even with a clip loaded", { video }, "booking"],
    ["a manifest customer with clips", { importedVideos: [{ path: "/a.mp4", customer: customer("c1") }], video }, "editor"],
    ["a manifest customer whose footage went to the queue", { renderQueue: [{ customer: customer("c1") }], video }, "queue"],
    ["… or a customer outside the manifest", { selectedCustomerId: "c9", renderQueue: [{ customer: customer("c9") }] }, "queue"],
    ["a customer in the queue with clips still loaded",
      { renderQueue: [{ customer: customer("c1") }], importedVideos: [{ path: "/a.mp4", customer: customer("c1") }], video }, "editor"],
    ["… but only an archived one", { renderQueue: [{ customer: customer("c1"), archived_at: "2026-06-01T10:00:00Z" }] }, "booking"],
    ["a customer outside the manifest", { selectedCustomerId: "c9", video }, "editor"],
    ["no clip loaded", { selectedCustomerId: "c9" }, "import"],
  ])("%s", (_, changes, screen) => {
    expect(chooseMainScreen({ ...base, ...changes } as never)).toBe(screen);
  });
});

describe("automatic customer selection", () => {
  const matched = (id: string, batch = "b2") => ({ path: `/${id}.mp4`, import_batch: batch, video_type: "skydive", customer: customer(id) });
  const state = (changes: Record<string, unknown> = {}) => ({
    importBatchId: "b2", selectedCustomerId: null, view: "import" as const, isProcessing: false,
    importedVideos: [matched("c1"), matched("c2")], ...changes,
  });
  const copying = { path: "/card/a.mp4", import_batch: "b2" };
  const groups = () => [{ customer: customer("c1") }];

  it.each<[string, Record<string, unknown>, unknown]>([
    ["selects the batch's first matched customer once", {}, { handled: "b2", select: "c1" }],
    ["a later card of the day opens its own customer", { importedVideos: [matched("c1", "b1"), matched("c3")] },
      { handled: "b2", select: "c3" }],
    ["leaves a batch with unassigned footage", { importedVideos: [matched("c1"), { ...matched("c2"), customer: undefined }] },
      { handled: "b2", select: null }],
    ["waits for a card shown while it copies to be matched", { importedVideos: [copying] }, undefined],
    ["waits while processing", { isProcessing: true }, undefined],
    ["waits for clips", { importedVideos: [] }, undefined],
    ["lets an operator's choice stand", { selectedCustomerId: "c5" }, { handled: "b2", select: null }],
    ["only acts in the import view", { view: "queue" }, { handled: "b2", select: null }],
    ["does nothing for the batch handled last", { importBatchId: "b1" }, { handled: "b1", select: null }],
  ])("%s", (_, changes, outcome) => {
    expect(autoSelection(state(changes) as never, "b1", groups)).toEqual(outcome);
  });
});
