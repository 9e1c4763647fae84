// The store action around the automatic edit: what it reads, what it writes
// in one update, the stamp that protects a later hand edit, and the editor.
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { useAppStore, type AppState } from "../core/app_store";
import type { VideoInfo } from "../core/backend_records";
import { fakeBackend } from "../core/testing/fake_backend";
import type { ImportedClip } from "../workflow/imported_clip";
import { PREFERRED_TRACK_ID_KEY } from "./local_music_tracks";
import { clearManualEditStamps, hasManualEdits, manualEditStamp } from "./manual_edit_stamps";
import { clip, customer, TRACK } from "./testing/edit_fixtures";

const app = () => useAppStore.getState();
const SECOND_TRACK = { ...TRACK, id: "t2", name: "Horizon", drop_time: 50, buildup_start: 40 };

/** One customer's handcam jump: interview, jump (12–84 after a cut), landing. */
const jumpOf = (id: string): ImportedClip[] => [
  clip(`${id}-A`, { customer: customer(id), video_type: "interview", duration: 20, order: 0 }),
  clip(`${id}-J`, { customer: customer(id), video_type: "skydive", duration: 120, exit_time: 20, deploy_time: 75, order: 1 }),
  clip(`${id}-L`, { customer: customer(id), video_type: "landing", duration: 30, order: 2 }),
];
const load = (clips: ImportedClip[], more: Partial<AppState> = {}) =>
  useAppStore.setState({ importedVideos: clips, musicTracks: [TRACK, SECOND_TRACK], ...more });
const byName = (name: string) => app().importedVideos.find((c) => c.filename === `${name}.mp4`)!;

beforeEach(() => {
  clearManualEditStamps();
});
afterEach(() => {
  vi.restoreAllMocks();
});

describe("the music track", () => {
  it("without a track to use: the error toast and nothing else", () => {
    vi.useFakeTimers();
    load(jumpOf("c1"), { musicTracks: [] });
    const clips = app().importedVideos;
    app().autoEdit({ customerId: "c1" });
    expect(app().notifications.map((toast) => [toast.type, toast.message])).toEqual([["error", "Select a music track first"]]);
    expect(app().importedVideos).toBe(clips);
    expect(app().autoEditSummary).toBeNull();
    vi.useRealTimers();
  });

  it("without a customer the selected track is required even when tracks exist", () => {
    load(jumpOf("c1"));
    app().autoEdit();
    expect(app().notifications.map((toast) => toast.message)).toEqual(["Select a music track first"]);
  });

  it.each([
    ["the remembered track", false, "t2", "Horizon"],
    ["the first track when none is remembered", false, null, "Skyline"],
    ["a random track in random mode", true, "t1", "Horizon"],
  ])("a customer's first cut takes %s", (_name, randomMusicMode, preferred, expected) => {
    if (preferred) localStorage.setItem(PREFERRED_TRACK_ID_KEY, preferred);
    vi.spyOn(Math, "random").mockReturnValue(0.75);
    load(jumpOf("c1"), { randomMusicMode });
    app().autoEdit({ customerId: "c1" });
    expect(app().selectedTrack?.name).toBe(expected);
    expect(localStorage.getItem(PREFERRED_TRACK_ID_KEY)).toBe(preferred);
  });
});

describe("the write-back", () => {
  it("sets the clips, the summary and the music alignment, also under the customer", () => {
    load([...jumpOf("c1"), clip("intro_c1", { customer: customer("c1"), duration: 5 })]);
    app().autoEdit({ customerId: "c1", reason: "passEnd" });
    expect([byName("c1-J").trim_in, byName("c1-J").trim_out, byName("c1-J").order]).toEqual([12, 84, 1]);
    expect(byName("intro_c1").included).toBe(false);
    // Exit at 20 + 8 = 28 → the drop at 45 starts the track 17 s in; fade before the 10 s landing.
    expect(app().musicSync).toEqual({ music_start_offset: 17, fade_out_at: 89, drop_lands_at: 28, total_duration: 102 });
    expect(app().autoEditSummaryByCustomer.c1).toEqual({ summary: app().autoEditSummary, musicSync: app().musicSync });
    const logged = fakeBackend.callsOf("log_frontend").map((args) => args.message);
    expect(logged).toContain("autoEdit: mode=handcam template=handicam-default intercut=false");
    expect(logged).toContain("[AutoEdit] Total: 102.0s, 3 clips (mode=handcam, template=handicam-default)");
    expect(logged.some((line) => String(line).startsWith("[FP] STAMP slot=c1 fp=") && String(line).endsWith(" n=4 reason=passEnd"))).toBe(true);
  });

  it("a run for one customer leaves the other customer's clips and stamp alone", () => {
    load([...jumpOf("c1"), ...jumpOf("c2")], { selectedTrack: TRACK });
    app().autoEdit({ customerId: "c2" });
    const stamp = manualEditStamp("c2");
    const others = app().importedVideos.filter((c) => c.customer?.id === "c2");
    app().autoEdit({ customerId: "c1" });
    expect(app().importedVideos.filter((c) => c.customer?.id === "c2")).toEqual(others);
    expect(app().importedVideos.filter((c) => c.customer?.id === "c2").every((c, i) => c === others[i])).toBe(true);
    expect(manualEditStamp("c2")).toBe(stamp);
    expect(Object.keys(app().autoEditSummaryByCustomer).sort()).toEqual(["c1", "c2"]);
  });

  it("without a customer option it checks the current customer's cameras but cuts every clip by the store's mode", () => {
    load([...jumpOf("c1"), ...jumpOf("c2")], { selectedTrack: TRACK, customer: customer("c1"), filmingMode: "outside" });
    const check = vi.fn(app().assignCombiCameraSources);
    useAppStore.setState({ assignCombiCameraSources: check });
    app().autoEdit({ reason: "operatorRecut" });
    expect(check).toHaveBeenCalledWith("c1");
    expect(fakeBackend.callsOf("log_frontend").map((args) => args.message))
      .toContain("autoEdit: mode=outside template=outside-default intercut=false");
    expect(app().autoEditSummaryByCustomer).toEqual({});
    // One scope of two jumps: the first is the primary, the second its post clip; the first interview opens,
    // the first landing lands and the last clip closes as an interview.
    expect(app().importedVideos.map((c) => c.video_type)).toEqual(["interview", "skydive", "landing", "interview", "skydive", "interview"]);
    expect(manualEditStamp("__unscoped_global__")).toBeDefined();
  });

  it("with no jump to cut around it stops and leaves the clips and summary", () => {
    load([clip("B", { video_type: "background", duration: 30 })], { selectedTrack: TRACK });
    const clips = app().importedVideos;
    app().autoEdit();
    expect(app().importedVideos).toBe(clips);
    expect(app().autoEditSummary).toBeNull();
    expect(manualEditStamp("__unscoped_global__")).toBeUndefined();
  });
});

describe("hand edits", () => {
  it("a clip the operator excluded keeps its fields, and a hand change after the cut reads as manual", () => {
    const excluded = clip("c1-X", { customer: customer("c1"), video_type: "background", duration: 30, included: false, trim_in: 3, trim_out: 7, order: 5 });
    load([...jumpOf("c1"), excluded], { selectedTrack: TRACK });
    app().autoEdit({ customerId: "c1" });
    expect(byName("c1-X")).toBe(excluded);
    expect(hasManualEdits(app().importedVideos, "c1")).toBe(false);
    app().updateClipTrim("/cards/c1-J.mp4", 10, 84);
    expect(hasManualEdits(app().importedVideos, "c1")).toBe(true);
  });
});

describe("the editor's markers", () => {
  const video: VideoInfo = {
    id: "j", path: "/cards/c1-J.mp4", filename: "c1-J.mp4", duration: 120, width: 1920, height: 1080, fps: 30, created_at: "",
    qr_code: null, customer_id: null, customer_name: null,
  };
  const open = { trim_in: 0, trim_out: 120, exit_time: 20, deploy_time: 75 };

  it("follow the open clip's new trims in place of the current history entry", () => {
    const first = { trim_in: 0, trim_out: 100 };
    load(jumpOf("c1"), { selectedTrack: TRACK, video, markers: open, markersHistory: [first, open], markersHistoryIndex: 1 });
    const warn = vi.spyOn(console, "log");
    app().autoEdit({ customerId: "c1" });
    const synced = { ...open, trim_in: 12, trim_out: 84 };
    expect([app().markers, app().markersHistory, app().markersHistoryIndex]).toEqual([synced, [first, synced], 1]);
    expect(warn).toHaveBeenCalledWith("[FP] autoEdit markers sync c1-J.mp4: trims 0.0-120.0 → 12.0-84.0");
  });

  it("stay when the open clip is another customer's", () => {
    load([...jumpOf("c1"), ...jumpOf("c2")], { selectedTrack: TRACK, video, markers: open, markersHistory: [open] });
    app().autoEdit({ customerId: "c2" });
    expect(app().markers).toBe(open);
  });
});
