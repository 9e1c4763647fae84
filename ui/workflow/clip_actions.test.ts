import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { clearManualEditStamps, recordManualEditStamp } from "../autoedit/manual_edit_stamps";
import { useAppStore, type AppState } from "../core/app_store";
import type { Customer, VideoInfo } from "../core/backend_records";
import { fakeBackend } from "../core/testing/fake_backend";
import type { ImportedClip } from "./imported_clip";

const customer = (id: string): Customer => ({ id, name: id, email: "", jump_date: "", qr_code: "", video_status: "" });
const app = () => useAppStore.getState();
const logLines = () => fakeBackend.callsOf("log_frontend").map((args) => args.message as string);

const clips = (): ImportedClip[] => [
  { path: "/c/GX010001.MP4", filename: "GX010001.MP4", duration: 80, video_type: "skydive", trim_in: 0, trim_out: 80, included: true, order: 0, customer: customer("c1") },
  { path: "/c/GX010002.MP4", filename: "GX010002.MP4", duration: 45, video_type: "landing", trim_in: 35, trim_out: 45, order: 1, customer: customer("c1"), needs_review: true, included: false },
  { path: "/c/GX010003.MP4", filename: "GX010003.MP4", video_type: "background", trim_in: 2, trim_out: 9, order: 0, customer: customer("c2"), customer_error: "stale" },
];

let autoEdit: ReturnType<typeof vi.fn>;
beforeEach(() => {
  clearManualEditStamps();
  vi.spyOn(console, "warn").mockImplementation(() => {});
  vi.spyOn(console, "log").mockImplementation(() => {});
  autoEdit = vi.fn();
  useAppStore.setState({ importedVideos: clips(), autoEdit } as Partial<AppState>);
});
afterEach(() => vi.restoreAllMocks());

describe("updateVideoType", () => {
  it("retypes to full length, included and reviewed, and logs it", () => {
    app().updateVideoType("/c/GX010002.MP4", "background");
    expect(app().importedVideos[1]).toEqual({
      ...clips()[1], video_type: "background", trim_in: 0, trim_out: 45, included: true, needs_review: undefined,
    });
    expect("needs_review" in app().importedVideos[1]).toBe(false);
    expect(logLines()).toContain("retype GX010002.MP4: landing → background (trims reset to full length)");
    // Unknown length: the end stays.
    app().updateVideoType("/c/GX010003.MP4", "landing");
    expect(app().importedVideos[2]).toMatchObject({ trim_in: 0, trim_out: 9 });
  });

  it("changes nothing for the same type or an unknown clip", () => {
    useAppStore.setState({ autoEditSummary: { any: 1 } });
    const before = app().importedVideos;
    app().updateVideoType("/c/GX010001.MP4", "skydive");
    app().updateVideoType("/c/missing.MP4", "skydive");
    expect(app().importedVideos).toBe(before);
    expect(autoEdit).not.toHaveBeenCalled();
    expect(logLines()).toEqual([]);
  });

  it.each([
    ["re-cuts the clip's customer when its cut is untouched", true, false, [{ customerId: "c1", reason: "retype" }]],
    ["leaves a hand-edited cut alone", true, true, []],
    ["re-cuts nothing before a first automatic edit", false, false, []],
  ])("%s", (_, summary, handEdit, calls) => {
    useAppStore.setState({ autoEditSummary: summary ? { clips: 2 } : null });
    recordManualEditStamp(app().importedVideos, "c1", "passEnd");
    if (handEdit) app().updateClipTrim("/c/GX010002.MP4", 30, 45);
    app().updateVideoType("/c/GX010001.MP4", "canopy"); // its cut fields stay as they were
    expect(autoEdit.mock.calls.map((call) => call[0])).toEqual(calls);
  });

  it("re-cuts unscoped only when the import holds at most one customer", () => {
    const unassigned = clips().map(({ customer: _, ...clip }) => ({ ...clip, trim_in: 0, trim_out: clip.duration ?? 10 }));
    useAppStore.setState({ importedVideos: unassigned, autoEditSummary: { clips: 3 } });
    recordManualEditStamp(app().importedVideos, undefined, "passEnd");
    app().updateVideoType("/c/GX010001.MP4", "canopy");
    expect(autoEdit).toHaveBeenCalledWith({ reason: "retype" });
  });

  it("gives the editor's loaded clip its new type and markers", () => {
    const loaded = { path: "/c/GX010002.MP4", duration: 44 } as VideoInfo;
    useAppStore.setState({ video: loaded });
    app().updateVideoType("/c/GX010002.MP4", "skydive");
    expect(app().videoType).toBe("skydive");
    expect(app().markers).toEqual({ trim_in: 0, trim_out: 45, exit_time: 4.4, deploy_time: 22 });
  });
});

describe("analyzeCanopySpeech", () => {
  const windows = [{ start: 70, end: 76, score: 0.8, mean_rms: 0.05 }];

  it("stores the windows, also when there are none, and logs the verdict", async () => {
    fakeBackend.answer("detect_canopy_speech", {
      speech_windows: windows, noise_floor: 0.01234, samples_analyzed: 900, audio_present: true, detection_method: "audio_energy_vad",
    });
    expect(await app().analyzeCanopySpeech("/c/GX010001.MP4")).toEqual(windows);
    expect(app().importedVideos[0].speech_windows).toEqual(windows);
    expect(logLines()).toContain("canopy speech GX010001.MP4: audio_energy_vad, 1 window(s), floor 0.0123");

    fakeBackend.answer("detect_canopy_speech", {
      speech_windows: [], noise_floor: 0.02, samples_analyzed: 900, audio_present: true, detection_method: "no_speech",
    });
    expect(await app().analyzeCanopySpeech("/c/GX010002.MP4")).toEqual([]);
    expect(app().importedVideos[1].speech_windows).toEqual([]);
  });

  it("leaves the clip unanalysed when detection fails", async () => {
    fakeBackend.fail("detect_canopy_speech", "Audio analysis task join error: cancelled");
    expect(await app().analyzeCanopySpeech("/c/GX010001.MP4")).toEqual([]);
    expect("speech_windows" in app().importedVideos[0]).toBe(false);
    expect(console.warn).toHaveBeenCalledWith("Canopy speech detection failed for /c/GX010001.MP4:", "Audio analysis task join error: cancelled");
  });
});

describe("moving clips between customers", () => {
  it("setClipCustomer sets or removes the customer and clears the QR error", () => {
    app().setClipCustomer("/c/GX010003.MP4", customer("c9"));
    expect(app().importedVideos[2].customer?.id).toBe("c9");
    expect("customer_error" in app().importedVideos[2]).toBe(false);
    app().setClipCustomer("/c/GX010001.MP4", null);
    expect("customer" in app().importedVideos[0]).toBe(false);
    const before = app().importedVideos;
    app().setClipCustomer("/c/missing.MP4", customer("c9"));
    expect(app().importedVideos).toBe(before);
  });

  it("assignCustomerToGroup moves every listed clip, and nothing for an empty or unknown list", () => {
    const before = app().importedVideos;
    app().assignCustomerToGroup([], customer("c9"));
    app().assignCustomerToGroup(["/c/missing.MP4"], customer("c9"));
    expect(app().importedVideos).toBe(before);
    app().assignCustomerToGroup(["/c/GX010002.MP4", "/c/GX010003.MP4", "/c/missing.MP4"], customer("c9"));
    expect(app().importedVideos.map((clip) => clip.customer?.id)).toEqual(["c1", "c9", "c9"]);
    expect(app().importedVideos[2].customer_error).toBeUndefined();
    expect(autoEdit).not.toHaveBeenCalled();
  });
});

describe("assignCombiCameraSources in the store", () => {
  it("writes the sources and makes the customer a two-camera customer", () => {
    useAppStore.setState({
      importedVideos: clips().map((clip, i) => ({ ...clip, safe_copy_dir: i === 0 ? "/c/card1" : "/c/card2" })),
      customer: customer("c1"),
    });
    expect(app().assignCombiCameraSources("c1")).toBe(true);
    expect(app().importedVideos.map((clip) => clip.camera_source)).toEqual(["handcam", "outside", undefined]);
    expect(app().filmingModeByCustomer).toEqual({ c1: "combi" });
    expect(app().filmingMode).toBe("combi");
    expect(app().assignCombiCameraSources("c2")).toBe(false);
    expect(app().filmingModeByCustomer).toEqual({ c1: "combi" });
  });
});
