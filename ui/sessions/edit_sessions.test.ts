import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { useAppStore, type AppState } from "../core/app_store";
import { authStore } from "../core/auth_store";
import type { Customer, MusicTrack } from "../core/backend_records";
import { startStoreReactions } from "../core/store_reactions";
import { deferred, fakeBackend } from "../core/testing/fake_backend";
import type { ImportedClip } from "../workflow/imported_clip";
import { buildEditSessionData, SESSION_CLIP_KEYS } from "./edit_session_record";
import { editSessionAutoSave } from "./session_autosave";
import { clipFromSessionRecord, mergeRestoredClip } from "./session_clips";
import { AUTO_SAVE_DELAY_MS, hasPendingSave, resetSessionSaves, sendSession } from "./session_saves";

const customer = (id: string): Customer => ({ id, name: id, email: "", jump_date: "", qr_code: "", video_status: "" });
const ANN = customer("c-ann");
const BOB = customer("c-bob");
const TRACK: MusicTrack = {
  id: "t1", name: "Skyline", file_url: "/m.mp3", duration: 180, intro_end: 8, buildup_start: 33, drop_time: 45, outro_start: 160,
};
const SYNC = { music_start_offset: 3, fade_out_at: 90, drop_lands_at: 48, total_duration: 95 };
const app = () => useAppStore.getState();
const saves = () => fakeBackend.callsOf("save_edit_session").map((args) => args.data as Record<string, unknown>);
const trimsOf = (data: Record<string, unknown>) => (data.clips_data as { trim_in?: number }[]).map((c) => c.trim_in);

const clip = (name: string, fields: Partial<ImportedClip> = {}): ImportedClip => ({
  path: `/data/imports/card1/${name}`, filename: name, size_bytes: 5, created_at: "2026-06-01T10:00:00", duration: 60,
  import_batch: "batch_1_a", ...fields,
});

const signIn = () => authStore.setState({ authToken: "tok", isAuthenticated: true });

let stopReactions: () => void = () => {};
beforeEach(() => {
  resetSessionSaves();
  for (const method of ["log", "warn"] as const) vi.spyOn(console, method).mockImplementation(() => {});
});
afterEach(() => {
  stopReactions();
  resetSessionSaves();
  vi.useRealTimers();
  vi.restoreAllMocks();
});

describe("the saved record", () => {
  it("writes its keys and each clip's keys in their fixed order, leaving unset values out and nulls in", () => {
    const data = buildEditSessionData("c-ann", [
      clip("GX010001.MP4", {
        detection_status: "complete", video_type: "skydive", trim_in: 12, customer: ANN, qr_result: undefined,
        thumbnail_path: "/t.jpg", speech_windows: [], needs_review: true, freefall_gyro_avg: null as unknown as number,
      }),
      clip("GX010002.MP4", { included: false }),
    ], "handcam", { selectedTrackId: "t1", musicSync: SYNC, summary: { total_duration: 95, clip_count: 2 }, importSource: "Card A" });

    expect(Object.keys(data)).toEqual([
      "customer_id", "clips_data", "music_data", "auto_edit_summary", "import_source", "filming_mode", "clip_count", "total_duration",
    ]);
    expect(Object.keys(data.music_data)).toEqual(["selected_track_id", "music_start_offset", "fade_out_at", "drop_lands_at", "total_duration"]);
    const first = data.clips_data[0];
    expect(Object.keys(first)).toEqual(SESSION_CLIP_KEYS.filter((key) => key in first));
    expect(Object.keys(first)).toEqual([
      "path", "filename", "created_at", "duration", "video_type", "filming_mode", "trim_in", "freefall_gyro_avg", "detection_status",
    ]);
    expect(first.freefall_gyro_avg).toBeNull();
    expect([data.clip_count, data.total_duration]).toEqual([1, 95]);
  });

  it("without a summary or alignment sends an empty summary and no music values", () => {
    const data = buildEditSessionData("c-ann", [clip("a")], "outside", { importSource: "" });
    expect(data).toMatchObject({ music_data: {}, auto_edit_summary: {}, clip_count: 1 });
    expect("total_duration" in data).toBe(false);
  });
});

describe("auto-save", () => {
  /** The customer's import, with the save its arrival schedules already made. */
  async function withCustomer(state: Partial<AppState> = {}) {
    useAppStore.setState({ customer: ANN, importedVideos: [clip("a", { customer: ANN })], importBatchId: "batch_1_a", ...state });
    await vi.advanceTimersByTimeAsync(AUTO_SAVE_DELAY_MS);
    fakeBackend.calls = [];
  }
  const trim = (value: number, who = ANN) => useAppStore.setState((state) => ({
    importedVideos: state.importedVideos.map((c) => (c.customer?.id === who.id ? { ...c, trim_in: value } : c)),
  }));

  beforeEach(() => {
    vi.useFakeTimers();
    signIn();
    stopReactions = startStoreReactions({ editSessionAutoSave });
  });

  it("three trims within a second give one save, 2 s after the third, with the third state", async () => {
    await withCustomer();
    trim(1);
    await vi.advanceTimersByTimeAsync(400);
    trim(2);
    await vi.advanceTimersByTimeAsync(400);
    trim(3);
    await vi.advanceTimersByTimeAsync(AUTO_SAVE_DELAY_MS - 1);
    expect(saves()).toEqual([]);
    await vi.advanceTimersByTimeAsync(1);
    expect(saves().map(trimsOf)).toEqual([[3]]);
  });

  it("a change of the summary alone schedules nothing; it goes with the next watched change", async () => {
    await withCustomer();
    useAppStore.setState({ autoEditSummary: { total_duration: 80 } });
    await vi.advanceTimersByTimeAsync(3000);
    expect(saves()).toEqual([]);
    useAppStore.setState({ musicSync: SYNC });
    await vi.advanceTimersByTimeAsync(AUTO_SAVE_DELAY_MS);
    expect(saves().map((data) => [data.total_duration, (data.music_data as { drop_lands_at: number }).drop_lands_at])).toEqual([[80, 48]]);
  });

  it("nothing is saved without a current customer or when signed out", async () => {
    await withCustomer({ customer: null });
    trim(4);
    authStore.setState({ authToken: null });
    useAppStore.setState({ customer: ANN });
    trim(5);
    await vi.advanceTimersByTimeAsync(3000);
    expect(saves()).toEqual([]);
  });

  it("switching customers within 2 s sends the first customer's last edit at once, then the second's", async () => {
    await withCustomer({ importedVideos: [clip("a", { customer: ANN }), clip("b", { customer: BOB })] });
    trim(7, ANN);
    await vi.advanceTimersByTimeAsync(500);
    useAppStore.setState({ customer: BOB });
    await vi.advanceTimersByTimeAsync(0);
    expect(saves().map((data) => [data.customer_id, trimsOf(data)])).toEqual([["c-ann", [7]]]);
    trim(9, BOB);
    await vi.advanceTimersByTimeAsync(AUTO_SAVE_DELAY_MS);
    expect(saves().map((data) => [data.customer_id, trimsOf(data)])).toEqual([["c-ann", [7]], ["c-bob", [9]]]);
  });
});

describe("overlapping saves of one customer", () => {
  it("run one after another; a save overtaken while it waits is skipped, so the newest state lands last", async () => {
    signIn();
    const first = deferred<unknown>();
    let calls = 0;
    fakeBackend.answer("save_edit_session", (args: Record<string, unknown>, backend) => {
      calls += 1;
      const data = args.data as { customer_id: string };
      const store = () => backend.editSessions.set(data.customer_id, data);
      return calls === 1 ? first.promise.then(store) : store();
    });
    const state = (value: number) => buildEditSessionData("c-ann", [clip("a", { trim_in: value })], "handcam", {});
    const results = [sendSession(state(1)), sendSession(state(2)), sendSession(state(3)), sendSession({ ...state(4), customer_id: "c-bob" })];
    await vi.waitFor(() => expect(saves().map(trimsOf)).toEqual([[1], [4]]));
    first.resolve(null);
    expect((await Promise.all(results)).map((outcome) => outcome.saved)).toEqual([true, true, true, true]);
    expect(saves().map(trimsOf)).toEqual([[1], [4], [3]]);
    expect(trimsOf(fakeBackend.editSessions.get("c-ann") as Record<string, unknown>)).toEqual([3]);
  });
});

describe("saveAppendedCustomerSession", () => {
  it("signed out answers false without a call", async () => {
    useAppStore.setState({ importedVideos: [clip("a", { customer: ANN })] });
    expect(await app().saveAppendedCustomerSession("c-ann")).toBe(false);
    expect(saves()).toEqual([]);
  });

  it("saves the customer's own clips with the summary kept for them and their filming mode", async () => {
    signIn();
    useAppStore.setState({
      importedVideos: [clip("a", { customer: ANN }), clip("b", { customer: BOB })], importSource: "Day card",
      autoEditSummaryByCustomer: { "c-bob": { summary: { total_duration: 70 }, musicSync: SYNC } },
      filmingModeByCustomer: { "c-bob": "outside" },
    });
    expect(await app().saveAppendedCustomerSession("c-bob")).toBe(true);
    expect(saves()[0]).toMatchObject({
      customer_id: "c-bob", filming_mode: "outside", import_source: "Day card", total_duration: 70,
      clips_data: [{ path: "/data/imports/card1/b", filming_mode: "outside" }],
    });
    fakeBackend.fail("save_edit_session", "Failed to save edit session");
    expect(await app().saveAppendedCustomerSession("c-bob")).toBe(false);
    expect(await app().saveAppendedCustomerSession("c-nobody")).toBe(false);
  });
});

describe("restoring a session", () => {
  const saved = (name: string, fields: Record<string, unknown> = {}) => ({
    path: `/data/imports/card1/${name}`, filename: name, duration: 60, video_type: "background", trim_in: 2, trim_out: 30,
    included: true, order: 0, detection_status: "complete", ...fields,
  });
  function session(records: Record<string, unknown>[], more: Record<string, unknown> = {}) {
    fakeBackend.editSessions.set("c-ann", {
      customer_id: "c-ann", clips_data: records, filming_mode: "outside", import_source: "Saved card",
      music_data: { selected_track_id: "t1", ...SYNC }, auto_edit_summary: { total_duration: 95 }, ...more,
    });
  }
  beforeEach(() => {
    signIn();
    useAppStore.setState({ musicTracks: [TRACK], customer: ANN });
  });

  it("lays the saved trims, order and types over the clips it matches by path", async () => {
    useAppStore.setState({ importedVideos: [clip("GX010001.MP4", { customer: ANN }), clip("GX010002.MP4", { customer: ANN })] });
    session([saved("GX010002.MP4", { order: 0, trim_in: 4, video_type: "landing" }), saved("GX010001.MP4", { order: 1, video_type: "interview" })]);
    expect(await app().restoreEditSession("c-ann")).toBe(true);
    expect(app().importedVideos.map((c) => [c.filename, c.video_type, c.trim_in, c.order, c.size_bytes])).toEqual([
      ["GX010001.MP4", "interview", 2, 1, 5], ["GX010002.MP4", "landing", 4, 0, 5],
    ]);
    expect([app().selectedTrack?.id, app().musicSync, app().autoEditSummary, app().filmingMode])
      .toEqual(["t1", SYNC, { total_duration: 95 }, "outside"]);
    expect(app().filmingModeByCustomer["c-ann"]).toBe("outside");
  });

  it("rebuilds the whole edit into an empty import, without a customer", async () => {
    useAppStore.setState({ importedVideos: [], importSource: "" });
    session([saved("GX010001.MP4", { order: 3, safe_copy_dir: "/data/imports/card1", freefall_gyro_avg: null })]);
    expect(await app().restoreEditSession("c-ann")).toBe(true);
    const [rebuilt] = app().importedVideos;
    expect(rebuilt).toMatchObject({ filename: "GX010001.MP4", size_bytes: 0, order: 3, safe_copy_dir: "/data/imports/card1", freefall_gyro_avg: null });
    expect(rebuilt.customer).toBeUndefined();
    expect(app().importSource).toBe("Saved card");
  });

  it("a saved detection from an older detector gives way to the fresh one, and no summary or alignment returns", async () => {
    const fresh = clip("GX010003.MP4", {
      customer: ANN, video_type: "skydive", exit_time: 21, deploy_time: 75, trim_out: 84, detection_algorithm_version: "gpmf-sensor-v2",
    });
    useAppStore.setState({ importedVideos: [fresh] });
    session([saved("GX010003.MP4", { video_type: "skydive", exit_time: 10, deploy_time: 50, trim_in: 6, trim_out: 60 })]);
    expect(await app().restoreEditSession("c-ann")).toBe(true);
    expect(app().importedVideos[0]).toMatchObject({ exit_time: 21, deploy_time: 75, trim_out: 84, trim_in: 6 });
    expect([app().musicSync, app().autoEditSummary]).toEqual([null, null]);
  });

  it.each([
    ["no music_start_offset: no alignment", { music_data: { selected_track_id: "t1" } }, "t1", null, { total_duration: 95 }],
    ["a track that no longer exists", { music_data: { selected_track_id: "gone", ...SYNC } }, undefined, SYNC, { total_duration: 95 }],
    ["an empty summary", { auto_edit_summary: {} }, "t1", SYNC, null],
  ])("%s", async (_, more, trackId, sync, summary) => {
    useAppStore.setState({ importedVideos: [clip("GX010001.MP4", { customer: ANN })] });
    session([saved("GX010001.MP4")], more);
    expect(await app().restoreEditSession("c-ann")).toBe(true);
    expect([app().selectedTrack?.id, app().musicSync, app().autoEditSummary]).toEqual([trackId, sync, summary]);
  });

  it("a clip whose file name repeats stays fresh and is named in the log", async () => {
    const twin = (card: string) => clip("GX010045.MP4", { path: `/data/imports/${card}/GX010045.MP4`, customer: ANN, trim_in: 1 });
    useAppStore.setState({ importedVideos: [twin("card1"), twin("card2")] });
    session([saved("GX010045.MP4", { path: "/data/imports/card1/GX010045.MP4", trim_in: 9 }),
      saved("GX010045.MP4", { path: "/elsewhere/GX010045.MP4", trim_in: 8 })]);
    fakeBackend.files.set("/elsewhere/GX010045.MP4", 5);
    expect(await app().restoreEditSession("c-ann")).toBe(false); // card2's clip has no saved match while a record is missing
    session([saved("GX010045.MP4", { path: "/data/imports/card1/GX010045.MP4", trim_in: 9 })]);
    useAppStore.setState({ importedVideos: [twin("card1"), { ...twin("card2"), filename: "GX010045.MP4" }] });
    expect(await app().restoreEditSession("c-ann")).toBe(true);
    expect(app().importedVideos.map((c) => c.trim_in)).toEqual([9, 1]);
    expect(console.warn).toHaveBeenCalledWith(
      "[Restore] Skipping ambiguous filename match; clip keeps its fresh import state", { filename: "GX010045.MP4" });
  });

  it("resumes a combined session by rebuilding saved clips that are on disk", async () => {
    useAppStore.setState({ importedVideos: [clip("GX010001.MP4", { customer: ANN })] });
    session([saved("GX010001.MP4"), saved("GX020001.MP4", { path: "/data/imports/card2/GX020001.MP4", order: 1 })]);
    fakeBackend.files.set("/data/imports/card2/GX020001.MP4", 5);
    expect(await app().restoreEditSession("c-ann")).toBe(true);
    expect(app().importedVideos.map((c) => c.path)).toEqual(["/data/imports/card1/GX010001.MP4", "/data/imports/card2/GX020001.MP4"]);
  });

  describe("refuses", () => {
    const twoBatches = () => [clip("GX010001.MP4", { customer: ANN }), clip("GX020001.MP4", { customer: ANN, import_batch: "batch_2_b" })];
    it.each([
      ["while a pass runs", { isProcessing: true }, [saved("GX010001.MP4")]],
      ["signed out", { signedOut: true }, [saved("GX010001.MP4")]],
      ["without a saved session", {}, null],
      ["with an empty clip list", {}, []],
      ["saved clips that do not match the import", {}, [saved("GX019999.MP4"), saved("GX010002.MP4")]],
      ["saved clips missing from disk", {}, [saved("GX010001.MP4"), saved("GX020009.MP4", { path: "/gone/GX020009.MP4" })]],
      ["a session covering only one of two batches", { importedVideos: twoBatches() }, [saved("GX010001.MP4")]],
    ])("%s, and the pending save still runs", async (_, setup: Record<string, unknown>, records) => {
      vi.useFakeTimers();
      const { signedOut, ...state } = setup;
      useAppStore.setState({ importedVideos: [clip("GX010001.MP4", { customer: ANN })], ...state } as Partial<AppState>);
      if (records) session(records);
      stopReactions = startStoreReactions({ editSessionAutoSave });
      useAppStore.setState((now) => ({ importedVideos: now.importedVideos.map((c) => ({ ...c, trim_in: 33 })) }));
      if (signedOut) authStore.setState({ authToken: null });
      const before = app().importedVideos;
      expect(await app().restoreEditSession("c-ann")).toBe(false);
      expect(app().importedVideos).toBe(before);
      await vi.advanceTimersByTimeAsync(0);
      if (!signedOut && !setup.isProcessing) expect(saves().map(trimsOf)[0]?.[0]).toBe(33);
      if (setup.isProcessing) expect(hasPendingSave("c-ann")).toBe(true);
    });

    it("while the import holds two customers, with the toast, keeping the pending save", async () => {
      vi.useFakeTimers();
      useAppStore.setState({ importedVideos: [clip("a", { customer: ANN }), clip("b", { customer: BOB })] });
      stopReactions = startStoreReactions({ editSessionAutoSave });
      useAppStore.setState((now) => ({ importedVideos: now.importedVideos.map((c) => ({ ...c, trim_in: 1 })) }));
      expect(await app().restoreEditSession("c-ann")).toBe(false);
      expect(app().notifications.map((toast) => [toast.message, toast.duration])).toEqual([[
        "This import still has multiple customers. Auto-Edit & Queue the remaining customers (or clear the import) before switching to another customer’s saved edit.",
        12000,
      ]]);
      expect(hasPendingSave("c-ann")).toBe(true);
    });
  });

  it("a successful restore drops the pending save that held the state before it", async () => {
    vi.useFakeTimers();
    useAppStore.setState({ importedVideos: [clip("GX010001.MP4", { customer: ANN })] });
    session([saved("GX010001.MP4", { trim_in: 4 })]);
    stopReactions = startStoreReactions({ editSessionAutoSave });
    useAppStore.setState((now) => ({ importedVideos: now.importedVideos.map((c) => ({ ...c, trim_in: 33 })) }));
    expect(await app().restoreEditSession("c-ann")).toBe(true);
    await vi.advanceTimersByTimeAsync(5000);
    expect(saves()).toEqual([]);
    expect(app().importedVideos[0].trim_in).toBe(4);
  });
});

describe("record round trip", () => {
  it("a clip saved and rebuilt keeps every saved field", () => {
    const original = clip("GX010001.MP4", {
      video_type: "skydive", camera_source: "handcam", original_path: "/media/card/DCIM/GX010001.MP4", safe_copy_verified: true,
      trim_in: 12, trim_out: 80, included: true, order: 2, exit_time: 20, deploy_time: 70, exit_confidence: 0.9,
      detected_exit_time: 20, freefall_gyro_avg: 1.3, freefall_accel_floor: 8, face_best_time: 5, face_score: 0.01,
      face_center_x: 0.4, face_analysis_version: "face-v3", detection_algorithm_version: "gpmf-sensor-v2", detection_status: "complete",
    });
    const [record] = buildEditSessionData("c-ann", [original], "handcam", {}).clips_data;
    const rebuilt = clipFromSessionRecord(JSON.parse(JSON.stringify(record)), 0, "batch_9_z");
    const { size_bytes: _size, import_batch: _batch, ...kept } = original;
    expect(rebuilt).toMatchObject(kept);
    expect([rebuilt.size_bytes, rebuilt.import_batch]).toEqual([0, "batch_9_z"]);
    const merged = mergeRestoredClip(record, { ...original, trim_in: 0, customer: undefined }, 0, ANN);
    expect(merged).toMatchObject({ preferredFreshDetection: false, video: { trim_in: 12, customer: ANN } });
  });
});
