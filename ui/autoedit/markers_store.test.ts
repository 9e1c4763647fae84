import { afterEach, describe, expect, it, vi } from "vitest";
import { useAppStore, type AppState } from "../core/app_store";
import type { Customer, VideoInfo } from "../core/backend_records";
import type { Markers } from "../core/clip_helpers";
import type { ImportedClip } from "../workflow/imported_clip";
import { MARKER_HISTORY_LIMIT } from "./markers_store";

const app = () => useAppStore.getState();
const customer = (id: string): Customer => ({ id, name: id, email: "", jump_date: "", qr_code: "", video_status: "" });
const editorVideo = (path: string): VideoInfo => ({
  id: path, path, filename: path.slice(1), duration: 60, width: 1920, height: 1080, fps: 30, created_at: "",
  qr_code: null, customer_id: null, customer_name: null,
});
afterEach(() => {
  vi.restoreAllMocks();
});

const open = (markers: Markers, more: Partial<AppState> = {}) =>
  useAppStore.setState({ markers, markersHistory: [markers], markersHistoryIndex: 0, ...more });

describe("marker gaps", () => {
  // A move that would leave less than the shortest clip is refused with a toast; the markers stay.
  it.each([
    ["in past out", { trim_in: 0, trim_out: 10 }, { trim_in: 12 }, { trim_in: 0, trim_out: 10 }, true],
    ["out before in", { trim_in: 5, trim_out: 10 }, { trim_out: 3 }, { trim_in: 5, trim_out: 10 }, true],
    ["out at in", { trim_in: 5, trim_out: 10 }, { trim_out: 5.1 }, { trim_in: 5, trim_out: 10 }, true],
    ["both at once", { trim_in: 5, trim_out: 10 }, { trim_in: 8, trim_out: 8 }, { trim_in: 5, trim_out: 10 }, true],
    ["a fine move", { trim_in: 0, trim_out: 10 }, { trim_in: 2 }, { trim_in: 2, trim_out: 10 }, false],
    ["out at exactly the shortest clip", { trim_in: 5, trim_out: 10 }, { trim_out: 6 }, { trim_in: 5, trim_out: 6 }, false],
    ["a short clip made longer", { trim_in: 5, trim_out: 5.2 }, { trim_out: 5.6 }, { trim_in: 5, trim_out: 5.6 }, false],
    ["exit only leaves trims", { trim_in: 0, trim_out: 0 }, { exit_time: 3 }, { trim_in: 0, trim_out: 0, exit_time: 3 }, false],
  ])("%s", (_name, start: Markers, partial: Partial<Markers>, expected: Markers, refused: boolean) => {
    open(start, { notifications: [] });
    app().setMarkers(partial);
    expect(app().markers).toEqual(expected);
    expect(app().markersHistory).toHaveLength(refused ? 1 : 2);
    expect(app().notifications.map((toast) => toast.type)).toEqual(refused ? ["error"] : []);
  });
});

describe("marker history", () => {
  it("undo and redo walk the history and stop at both ends", () => {
    open({ trim_in: 0, trim_out: 30 });
    app().setMarkers({ trim_in: 1 });
    app().setMarkers({ trim_in: 2 });
    app().undoMarkers();
    app().undoMarkers();
    app().undoMarkers();
    expect([app().markers.trim_in, app().markersHistoryIndex]).toEqual([0, 0]);
    app().redoMarkers();
    app().redoMarkers();
    app().redoMarkers();
    expect([app().markers.trim_in, app().markersHistoryIndex]).toEqual([2, 2]);
  });

  it("a change after an undo discards the redo entries", () => {
    open({ trim_in: 0, trim_out: 30 });
    for (const trimIn of [1, 2, 3]) app().setMarkers({ trim_in: trimIn });
    app().undoMarkers();
    app().undoMarkers();
    app().setMarkers({ trim_in: 7 });
    expect(app().markersHistory.map((m) => m.trim_in)).toEqual([0, 1, 7]);
    app().redoMarkers();
    expect(app().markers.trim_in).toBe(7);
  });

  it(`keeps the newest ${MARKER_HISTORY_LIMIT} states`, () => {
    open({ trim_in: 0, trim_out: 100 });
    for (let n = 1; n <= 51; n++) app().setMarkers({ trim_in: n });
    expect(app().markersHistory).toHaveLength(MARKER_HISTORY_LIMIT);
    expect(app().markersHistory[0].trim_in).toBe(2);
    expect(app().markersHistoryIndex).toBe(MARKER_HISTORY_LIMIT - 1);
    for (let n = 0; n < 60; n++) app().undoMarkers();
    expect(app().markers.trim_in).toBe(2);
  });

  it("undo writes nothing back to the clips and does not re-cut", () => {
    const autoEdit = vi.fn();
    vi.spyOn(console, "log").mockImplementation(() => {});
    const clips: ImportedClip[] = [{ path: "/jump.mp4", video_type: "skydive" }];
    open({ trim_in: 0, trim_out: 60 }, { video: editorVideo("/jump.mp4"), importedVideos: clips, autoEdit });
    app().setMarkers({ exit_time: 12 });
    const afterMove = app().importedVideos;
    app().undoMarkers();
    app().redoMarkers();
    app().undoMarkers();
    expect(app().importedVideos).toBe(afterMove);
    expect(autoEdit).toHaveBeenCalledTimes(1);
  });
});

describe("moving the exit or the opening", () => {
  const jump: ImportedClip = { path: "/jump.mp4", video_type: "skydive", customer: customer("c1"), exit_time: 10 };
  const landing: ImportedClip = { path: "/landing.mp4", video_type: "landing", customer: customer("c2") };

  it("writes the moment to the editor clip, clears the summary and re-cuts the selected customer", () => {
    // The re-cut trims the editor clip; the markers follow without a new history entry.
    const autoEdit = vi.fn(() => useAppStore.setState((state) => ({
      importedVideos: state.importedVideos.map((c) => (c.path === "/jump.mp4" ? { ...c, trim_in: 4, trim_out: 50 } : c)),
    })));
    const log = vi.spyOn(console, "log").mockImplementation(() => {});
    open({ trim_in: 0, trim_out: 60 }, {
      video: editorVideo("/jump.mp4"), importedVideos: [jump, landing], selectedCustomerId: "c1",
      autoEditSummary: { clips: 3 }, autoEdit,
    });
    app().setMarkers({ deploy_time: 41.26 });

    expect(app().importedVideos).toEqual([{ ...jump, deploy_time: 41.26, trim_in: 4, trim_out: 50 }, landing]);
    expect(app().autoEditSummary).toBeNull();
    expect(autoEdit).toHaveBeenCalledWith({ customerId: "c1", reason: "markers" });
    expect(app().markers).toEqual({ trim_in: 4, trim_out: 50, deploy_time: 41.26 });
    expect(app().markersHistory).toEqual([{ trim_in: 0, trim_out: 60 }, { trim_in: 4, trim_out: 50, deploy_time: 41.26 }]);
    expect(log.mock.calls.map(([line]) => line)).toEqual([
      "[setMarkers] Syncing exit/deploy to importedVideos: exit=undefined, deploy=41.3, video=jump.mp4",
      "[setMarkers] Directly calling autoEdit({customerId: c1}) after exit/deploy change",
    ]);
  });

  it.each([
    ["the selected customer has no jump clip", "c2", 0],
    ["no customer is selected and the import has a jump", null, 1],
  ])("re-cut when %s: %i times", (_name, selected, runs) => {
    const autoEdit = vi.fn();
    vi.spyOn(console, "log").mockImplementation(() => {});
    open({ trim_in: 0, trim_out: 60 }, {
      video: editorVideo("/landing.mp4"), importedVideos: [jump, landing], selectedCustomerId: selected,
      autoEditSummary: { clips: 3 }, autoEdit,
    });
    app().setMarkers({ exit_time: 7 });
    expect(app().importedVideos[1]).toEqual({ ...landing, exit_time: 7 });
    expect(app().autoEditSummary).toBeNull();
    expect(autoEdit).toHaveBeenCalledTimes(runs);
    if (runs) expect(autoEdit).toHaveBeenCalledWith({ reason: "markers" });
  });

  it("a trim move re-cuts nothing and keeps the summary when no track is chosen", () => {
    const autoEdit = vi.fn();
    open({ trim_in: 0, trim_out: 60 }, {
      video: editorVideo("/jump.mp4"), importedVideos: [jump], autoEditSummary: { clips: 1 }, selectedTrack: null, autoEdit,
    });
    app().setMarkers({ trim_out: 30 });
    expect(app().autoEditSummary).toEqual({ clips: 1 });
    expect(autoEdit).not.toHaveBeenCalled();
  });
});

describe("trims set by hand", () => {
  const track = { id: "t", name: "Song", drop_time: 40, buildup_start: 30 } as AppState["selectedTrack"];
  const cut: ImportedClip = {
    path: "/jump.mp4", video_type: "skydive", customer: customer("c1"), exit_time: 20, trim_in: 12, trim_out: 60,
    included: true, order: 0,
  };
  const landing: ImportedClip = {
    path: "/landing.mp4", video_type: "landing", customer: customer("c1"), trim_in: 0, trim_out: 10, order: 1,
  };
  const start = () => open({ trim_in: 12, trim_out: 60, exit_time: 20 }, {
    video: editorVideo("/jump.mp4"), importedVideos: [cut, landing],
    selectedCustomerId: "c1", selectedTrack: track, autoEditSummary: { drop_lands_at: 8 }, musicSync: null,
    autoEdit: vi.fn(),
  });

  it.each([
    ["the in point", () => app().setMarkers({ trim_in: 17 }), { trim_in: 17, trim_out: 60 }],
    ["the out point", () => app().setMarkers({ trim_out: 50 }), { trim_in: 12, trim_out: 50 }],
    ["an undo", () => {
      app().setMarkers({ trim_in: 17 });
      app().setMarkers({ trim_in: 15 });
      app().undoMarkers();
    }, { trim_in: 17, trim_out: 60 }],
  ])("%s goes into the clip at once, marked as the operator's", (_name, act, trims) => {
    start();
    act();
    expect(app().importedVideos[0]).toEqual({ ...cut, ...trims, trimmed_by_hand: true });
    expect(app().importedVideos[1].trimmed_by_hand).toBeUndefined();
  });

  it("lines the music's drop up with the exit of the trimmed cut", () => {
    start();
    app().setMarkers({ trim_in: 17 });
    // The exit at 20 s now lies 3 s into the cut: the drop at 40 s of the track starts it at 37 s.
    expect(app().musicSync).toMatchObject({ drop_lands_at: 3, music_start_offset: 37, total_duration: 53 });
    expect(app().autoEditSummary).toMatchObject({ drop_lands_at: 3, total_duration: 53 });
  });
});
