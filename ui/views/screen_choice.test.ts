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
    ["a manifest customer with a queued render", { renderQueue: [{ customer: customer("c1") }], video }, "editor"],
    ["… but only an archived one", { renderQueue: [{ customer: customer("c1"), archived_at: "2026-06-01T10:00:00Z" }] }, "booking"],
    ["a customer outside the manifest", { selectedCustomerId: "c9", video }, "editor"],
    ["no clip loaded", { selectedCustomerId: "c9" }, "import"],
  ])("%s", (_, changes, screen) => {
    expect(chooseMainScreen({ ...base, ...changes } as never)).toBe(screen);
  });
});

describe("automatic customer selection", () => {
  const state = (changes: Record<string, unknown> = {}) => ({
    importBatchId: "b2", selectedCustomerId: null, view: "import" as const, isProcessing: false,
    importedVideos: [{ path: "/a.mp4" }], ...changes,
  });
  const oneCustomer = () => [{ customer: customer("c1") }, { customer: customer("c2") }];

  it.each<[string, Record<string, unknown>, (() => { customer: Customer | null }[]) | null, unknown]>([
    ["selects the first group's customer once", {}, oneCustomer, { handled: "b2", select: "c1" }],
    ["leaves a batch with an unassigned group", {}, () => [{ customer: customer("c1") }, { customer: null }], { handled: "b2", select: null }],
    ["waits while processing", { isProcessing: true }, null, undefined],
    ["waits for clips", { importedVideos: [] }, null, undefined],
    ["lets an operator's choice stand", { selectedCustomerId: "c5" }, null, { handled: "b2", select: null }],
    ["only acts in the import view", { view: "edit" }, null, { handled: "b2", select: null }],
    ["does nothing for the batch handled last", { importBatchId: "b1" }, null, { handled: "b1", select: null }],
  ])("%s", (_, changes, groups, outcome) => {
    const noGroups = () => {
      throw new Error("groups were not needed");
    };
    expect(autoSelection(state(changes) as never, "b1", groups ?? noGroups)).toEqual(outcome);
  });
});
