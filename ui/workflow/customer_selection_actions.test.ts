import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { useAppStore, type AppState } from "../core/app_store";
import { authStore } from "../core/auth_store";
import type { Customer, VideoInfo } from "../core/backend_records";
import { localDateString } from "../core/local_date";
import { startStoreReactions } from "../core/store_reactions";
import { fakeBackend } from "../core/testing/fake_backend";
import type { FilmingMode, ImportedClip } from "./imported_clip";

const customer = (id: string, video_status = "pending"): Customer =>
  ({ id, name: `Customer ${id}`, email: `${id}@jumpers.test`, jump_date: "2026-06-01", qr_code: "", video_status });
const C1 = customer("c1");
const C2 = customer("c2");
const app = () => useAppStore.getState();
const settle = () => new Promise((resolve) => setTimeout(resolve, 0));
const logLines = () => fakeBackend.callsOf("log_frontend").map((args) => args.message as string);
const loadedPaths = () => fakeBackend.callsOf("get_video_metadata").map((args) => args.path);

const clip = (name: string, who: Customer | undefined, changes: Partial<ImportedClip> = {}): ImportedClip =>
  ({ path: `/imports/${name}`, filename: name, duration: 100, ...(who ? { customer: who } : {}), ...changes });
const loaded = (path: string): VideoInfo => ({
  id: "v", path, filename: path.slice(path.lastIndexOf("/") + 1), duration: 100, width: 1920, height: 1080, fps: 30,
  created_at: "2026-06-01T10:00:00", qr_code: null, customer_id: null, customer_name: null,
});

// Two customers' footage and one clip nobody claimed, in card order.
const dayImport = (): ImportedClip[] => [
  clip("c1-interview.MP4", C1, { video_type: "interview", order: 0 }),
  clip("unclaimed.MP4", undefined, { customer_error: "Customer not found" }),
  clip("c2-jump.MP4", C2, { video_type: "skydive", order: 0 }),
  clip("c1-jump.MP4", C1, { video_type: "skydive", order: 1 }),
];

beforeEach(() => {
  vi.spyOn(console, "warn").mockImplementation(() => {});
  vi.spyOn(console, "error").mockImplementation(() => {});
  vi.spyOn(console, "log").mockImplementation(() => {});
  authStore.setState({ authToken: "tok" });
  fakeBackend.customers = [C1, C2];
});
afterEach(() => vi.restoreAllMocks());

describe("getVideoGroups", () => {
  it("groups by customer in order of first clip, the unclaimed clips last", () => {
    useAppStore.setState({ importedVideos: dayImport() });
    const [c1Interview, unclaimed, c2Jump, c1Jump] = dayImport();
    expect(app().getVideoGroups()).toEqual([
      { customer: C1, videos: [c1Interview, c1Jump] },
      { customer: C2, videos: [c2Jump] },
      { customer: null, videos: [unclaimed] },
    ]);
  });

  it("has no unclaimed group when every clip has a customer, and no groups without clips", () => {
    useAppStore.setState({ importedVideos: dayImport().filter((c) => c.customer) });
    expect(app().getVideoGroups().map((group) => group.customer?.id)).toEqual(["c1", "c2"]);
    useAppStore.setState({ importedVideos: [] });
    expect(app().getVideoGroups()).toEqual([]);
  });
});

describe("selectCustomer", () => {
  // c1 is selected, its jump loaded in the editor, with an automatic edit; c9 is booked without footage.
  const working = (): Partial<AppState> => ({
    importedVideos: dayImport(), selectedCustomerId: "c1", video: loaded("/imports/c1-jump.MP4"), view: "import",
    autoEditSummary: { clips: 2 }, musicSync: { drop: 12 }, dayManifest: [C1, C2, customer("c9")],
    filmingModeByCustomer: { c2: "outside" }, userPickedEditorClip: true,
  });
  const keptC1 = { c1: { summary: { clips: 2 }, musicSync: { drop: 12 } } };

  it.each<[string, string | null, Partial<AppState>]>([
    ["none keeps the summary and clears the selection", null,
      { selectedCustomerId: null, autoEditSummaryByCustomer: keptC1, view: "import", autoEditSummary: { clips: 2 } }],
    ["a booking without footage shows its card and clears the summary", "c9",
      { selectedCustomerId: "c9", view: "edit", autoEditSummary: null, musicSync: null, autoEditSummaryByCustomer: keptC1 }],
    ["the selected customer with its clip loaded only opens the editor", "c1",
      { selectedCustomerId: "c1", view: "edit", autoEditSummary: { clips: 2 }, autoEditSummaryByCustomer: {}, userPickedEditorClip: true }],
  ])("%s", async (_, id, expected) => {
    useAppStore.setState(working());
    app().selectCustomer(id);
    await settle();
    expect(app()).toMatchObject(expected);
    expect(loadedPaths()).toEqual([]);
  });

  // Rendered and waiting to be sent (or delivered): their footage left the
  // import with their queue item, and their rows in the queue are where
  // they stand, never an empty import screen.
  it.each<[string, Customer[], Record<string, unknown>]>([
    ["a booked customer whose render waits to be sent", [C1, C2, customer("c9")], { status: "Complete" }],
    ["a customer known only from the queue", [C1, C2], { status: "Complete", sent_at: "2026-06-01T12:00:00Z" }],
  ])("%s opens the queue with them selected", async (_, manifest, item) => {
    useAppStore.setState({
      ...working(), dayManifest: manifest,
      renderQueue: [{ id: "r9", customer: customer("c9"), source_clips: [], clips: [], ...item } as never],
    });
    app().selectCustomer("c9");
    await settle();
    expect(app()).toMatchObject({ selectedCustomerId: "c9", view: "queue", autoEditSummary: null, autoEditSummaryByCustomer: keptC1 });
    expect(loadedPaths()).toEqual([]);
  });

  it("an archived item does not count: a booking without footage shows its card", () => {
    useAppStore.setState({
      ...working(), renderQueue: [{ id: "r9", customer: customer("c9"), archived_at: "x", source_clips: [], clips: [] } as never],
    });
    app().selectCustomer("c9");
    expect(app()).toMatchObject({ selectedCustomerId: "c9", view: "edit" });
  });

  it("changes nothing for an unknown id without footage", () => {
    useAppStore.setState(working());
    const before = app();
    app().selectCustomer("c404");
    expect(app()).toBe(before);
  });

  it("switches to another customer and opens its best clip", async () => {
    useAppStore.setState(working());
    app().selectCustomer("c2");
    expect(app()).toMatchObject({
      selectedCustomerId: "c2", filmingMode: "outside", autoEditSummary: null, musicSync: null, userPickedEditorClip: false,
      autoEditSummaryByCustomer: keptC1,
    });
    await settle();
    expect(loadedPaths()).toEqual(["/imports/c2-jump.MP4"]);
    expect(app()).toMatchObject({ video: { path: "/imports/c2-jump.MP4" }, videoType: "skydive", customer: C2, view: "edit" });
  });

  it("brings a customer's summary back after working on another one", async () => {
    useAppStore.setState(working());
    app().selectCustomer("c2");
    useAppStore.setState({ autoEditSummary: { clips: 1 }, musicSync: { drop: 7 } });
    app().selectCustomer("c1");
    expect(app()).toMatchObject({
      selectedCustomerId: "c1", filmingMode: "handcam", autoEditSummary: { clips: 2 }, musicSync: { drop: 12 },
      autoEditSummaryByCustomer: { ...keptC1, c2: { summary: { clips: 1 }, musicSync: { drop: 7 } } },
    });
    await settle();
    // The interview comes first in the list, but the editor opens the jump.
    expect(loadedPaths()).toEqual(["/imports/c2-jump.MP4", "/imports/c1-jump.MP4"]);
  });

  it("leaves the clip to the caller with skipLoad, and loads an untyped clip as background", async () => {
    useAppStore.setState({ ...working(), importedVideos: [clip("c3-a.MP4", customer("c3"))] });
    app().selectCustomer("c3", { skipLoad: true });
    await settle();
    expect(app().selectedCustomerId).toBe("c3");
    expect(loadedPaths()).toEqual([]);

    useAppStore.setState({ selectedCustomerId: null });
    app().selectCustomer("c3");
    await settle();
    expect(app()).toMatchObject({ video: { path: "/imports/c3-a.MP4" }, videoType: "background", customer: { id: "c3" } });
  });

  it("follows each customer's filming mode as their clips open", async () => {
    const stop = startStoreReactions();
    try {
      useAppStore.setState({ importedVideos: dayImport(), filmingModeByCustomer: { c2: "combi" } });
      app().selectCustomer("c2");
      await settle();
      expect(app().filmingMode).toBe("combi");
      app().selectCustomer("c1");
      await settle();
      expect(app()).toMatchObject({ customer: C1, filmingMode: "handcam" });
      app().setCustomerFilmingMode("c1", "outside");
      expect(app().filmingMode).toBe("outside");
    } finally {
      stop();
    }
  });
});

describe("day manifest and customer list", () => {
  it("reloads the manifest for today without touching the selection", async () => {
    useAppStore.setState({ dayManifest: [customer("c9")], selectedCustomerId: "c9", view: "edit", customer: null });
    await app().loadDayManifest();
    expect(fakeBackend.callsOf("fetch_customers_today")).toEqual([{ authToken: "tok", jumpDate: localDateString() }]);
    expect(app()).toMatchObject({ dayManifest: [C1, C2], selectedCustomerId: "c9", view: "edit" });
  });

  it("loads the customers offered for assignment for the service's own day", async () => {
    await app().loadAvailableCustomers();
    expect(fakeBackend.callsOf("fetch_customers_today")).toEqual([{ authToken: "tok" }]);
    expect(app().availableCustomers).toEqual([C1, C2]);
  });

  it.each([
    ["loadDayManifest", "dayManifest"],
    ["loadAvailableCustomers", "availableCustomers"],
  ] as const)("%s keeps the previous list when the service fails", async (action, key) => {
    useAppStore.setState({ [key]: [customer("c9")] });
    fakeBackend.fail("fetch_customers_today", "Network error: connection refused");
    await app()[action]();
    expect(app()[key]).toEqual([customer("c9")]);
  });
});

describe("assignCustomerToAll", () => {
  let restore: ReturnType<typeof vi.fn>;
  beforeEach(() => {
    restore = vi.fn(async () => true);
    useAppStore.setState({ importedVideos: dayImport(), restoreEditSession: restore } as Partial<AppState>);
  });

  it("gives every clip the customer, unclaimed ones included, and restores its saved edit", async () => {
    const who = customer("c5");
    await app().assignCustomerToAll(who);
    expect(app().importedVideos).toEqual(dayImport().map(({ customer_error: _, ...rest }) => ({ ...rest, customer: who })));
    expect(app().customer).toEqual(who);
    expect(app().getVideoGroups()).toHaveLength(1);
    expect(restore).toHaveBeenCalledWith("c5");
  });

  it.each(["ready", "delivered"])("restores nothing for a %s customer and sends no status", async (status) => {
    await app().assignCustomerToAll(customer("c5", status));
    expect(app().importedVideos.every((c) => c.customer?.id === "c5")).toBe(true);
    expect(restore).not.toHaveBeenCalled();
    expect(fakeBackend.callsOf("update_customer_status")).toEqual([]);
  });

  it("keeps the assignment when restoring the session fails", async () => {
    restore.mockRejectedValue(new Error("session unreadable"));
    await expect(app().assignCustomerToAll(C2)).resolves.toBeUndefined();
    expect(app().customer).toEqual(C2);
  });
});

describe("setCustomerFilmingMode", () => {
  // c1's footage of unknown camera, one clip from a known card, and another customer's landing.
  const footage = (): ImportedClip[] => [
    clip("landing.MP4", C1, { video_type: "landing", duration: 45, trim_in: 30, trim_out: 45 }),
    clip("jump.MP4", C1, { video_type: "skydive", duration: 100, camera_opening_time: 60, exit_time: 20, deploy_time: 60, trim_in: 12, trim_out: 69 }),
    clip("short-jump.MP4", C1, { video_type: "skydive", duration: 58, camera_opening_time: 55 }),
    clip("card-landing.MP4", C1, { video_type: "landing", camera_source: "outside", trim_in: 30, trim_out: 45 }),
    clip("card-jump.MP4", C1, { video_type: "skydive", camera_source: "handcam", camera_opening_time: 60, trim_out: 69 }),
    clip("undetected-jump.MP4", C1, { video_type: "skydive", trim_out: 80 }),
    clip("other-landing.MP4", C2, { video_type: "landing", trim_in: 30, trim_out: 45 }),
  ];
  const changed = (mode: FilmingMode) => {
    useAppStore.setState({ importedVideos: footage() });
    app().setCustomerFilmingMode("c1", mode);
    const before = footage();
    return app().importedVideos
      .map((now) => [now.filename, now] as const)
      .filter(([, now], i) => JSON.stringify(now) !== JSON.stringify(before[i]));
  };

  it("handcam: an unknown-camera landing becomes full-length background; the jump ends 9 s after the camera's opening", () => {
    expect(changed("handcam")).toEqual([
      ["landing.MP4", { ...footage()[0], video_type: "background", trim_in: 0, trim_out: 45 }],
      // Its trims were right already: only the detected opening is set, without a log line.
      ["jump.MP4", { ...footage()[1], detected_deploy_time: 60 }],
      ["short-jump.MP4", { ...footage()[2], deploy_time: 55, detected_deploy_time: 55, trim_out: 58 }],
    ]);
    expect(logLines()).toEqual([
      "[FP] setCustomerFilmingMode re-type landing.MP4: landing→background, trims 30-45 → 0-45",
      "[FP] setCustomerFilmingMode re-derive short-jump.MP4 (handcam): trim_out undefined→58",
    ]);
  });

  it("outside: the customer opened 7.8 s before the camera, at least 10 s after exit", () => {
    expect(changed("outside").map(([name, now]) => [name, now.deploy_time, now.trim_out])).toEqual([
      ["jump.MP4", 52.2, 55.2],
      ["short-jump.MP4", 47.2, 50.2],
    ]);
    expect(logLines()).toContain("[FP] setCustomerFilmingMode re-derive jump.MP4 (outside): trim_out 69→55.2");
  });

  it("combi re-derives nothing", () => {
    expect(changed("combi")).toEqual([]);
    expect(logLines()).toEqual([]);
  });

  it("moves the editor's markers with the loaded clip and records the mode", () => {
    useAppStore.setState({
      importedVideos: footage(), video: loaded("/imports/jump.MP4"), customer: C1, filmingMode: "handcam",
      markers: { trim_in: 12, trim_out: 69, exit_time: 20, deploy_time: 60 },
    });
    app().setCustomerFilmingMode("c1", "outside");
    expect(app()).toMatchObject({
      markers: { trim_in: 12, trim_out: 55.2, exit_time: 20, deploy_time: 52.2 },
      filmingModeByCustomer: { c1: "outside" }, filmingMode: "outside",
    });

    // Another customer's mode is recorded without touching the current one or the editor.
    const markers = app().markers;
    app().setCustomerFilmingMode("c2", "handcam");
    expect(app()).toMatchObject({ filmingModeByCustomer: { c1: "outside", c2: "handcam" }, filmingMode: "outside" });
    expect(app().markers).toBe(markers);
    expect(app().importedVideos[6]).toMatchObject({ video_type: "background", trim_in: 0, trim_out: 100 });
  });
});
