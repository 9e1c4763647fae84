import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { useAppStore } from "../core/app_store";
import { authStore } from "../core/auth_store";
import type { Customer, QrScanResult, VideoInfo } from "../core/backend_records";
import type { Markers } from "../core/clip_helpers";
import { deferred, fakeBackend, type CommandArgs } from "../core/testing/fake_backend";
import type { ImportedClip } from "./imported_clip";

const customer = (id: string, video_status = "pending", qr_code = ""): Customer =>
  ({ id, name: `Customer ${id}`, email: "", jump_date: "2026-06-01", qr_code, video_status });
const app = () => useAppStore.getState();
const logLines = () => fakeBackend.callsOf("log_frontend").map((args) => args.message as string);
const statusCalls = () => fakeBackend.callsOf("update_customer_status");
/** Lets every answer of the fake core that is already due arrive. */
const settle = () => new Promise((resolve) => setTimeout(resolve, 0));

const info = (path: string, duration: number): VideoInfo => ({
  id: `id-${path}`, path, filename: path.slice(path.lastIndexOf("/") + 1), duration, width: 3840, height: 2160, fps: 59.94,
  created_at: "2026-06-01T10:00:00", qr_code: null, customer_id: null, customer_name: null,
});
const clip = (name: string, changes: Partial<ImportedClip> = {}): ImportedClip =>
  ({ path: `/imports/card1/${name}`, filename: name, duration: 100, ...changes });
const found = (code: string): QrScanResult => ({
  found: true, qr_code: code, customer_id: null, frame_time: 2, confidence: 1, frames_scanned: 4, scan_status: "QR found at 2.0s",
});

/** The metadata the fake core reports, by path; a path it does not list answers with its canned record. */
function metadataOf(durations: Record<string, number>) {
  fakeBackend.answer("get_video_metadata", (args: CommandArgs) => info(String(args.path), durations[String(args.path)] ?? 60));
}

beforeEach(() => {
  vi.spyOn(console, "warn").mockImplementation(() => {});
  vi.spyOn(console, "error").mockImplementation(() => {});
  vi.spyOn(console, "log").mockImplementation(() => {});
  authStore.setState({ authToken: "tok" });
});
afterEach(() => vi.restoreAllMocks());

describe("loadVideo markers", () => {
  it.each<[string, Partial<ImportedClip>, number, string, Markers]>([
    ["a skydive clip without stored markers", {}, 200, "skydive", { trim_in: 0, trim_out: 200, exit_time: 20, deploy_time: 120 }],
    ["a background clip without stored markers", {}, 45, "background", { trim_in: 0, trim_out: 45 }],
    ["the stored markers, the rest from the defaults", { trim_in: 5, exit_time: 30 }, 200, "skydive",
      { trim_in: 5, trim_out: 200, exit_time: 30, deploy_time: 120 }],
    ["an empty trim with an exit starts 8 s before the exit", { trim_in: 30, trim_out: 30, exit_time: 12 }, 100, "background",
      { trim_in: 4, trim_out: 30, exit_time: 12 }],
    ["an empty trim without an exit starts at 0", { trim_in: 30, trim_out: 30 }, 100, "background", { trim_in: 0, trim_out: 30 }],
    ["an exit right at the start gives an in point of 0", { trim_in: 9, trim_out: 2, exit_time: 3 }, 100, "background",
      { trim_in: 0, trim_out: 2, exit_time: 3 }],
    ["a lead-in that would pass the out point gives 0", { trim_in: 40, trim_out: 10, exit_time: 30 }, 100, "background",
      { trim_in: 0, trim_out: 10, exit_time: 30 }],
  ])("%s", async (_, stored, duration, type, markers) => {
    const record = clip("GX010001.MP4", stored);
    useAppStore.setState({ importedVideos: [record] });
    metadataOf({ [record.path]: duration });
    await app().loadVideo(record.path, customer("c1"), type as ImportedClip["video_type"]);
    expect(app()).toMatchObject({
      markers, markersHistory: [markers], markersHistoryIndex: 0, videoType: type, view: "edit", isLoading: false, error: null,
    });
    expect(app().video).toEqual(info(record.path, duration));
  });

  it("opens a clip whose metadata cannot be read with what its record knows", async () => {
    useAppStore.setState({
      importedVideos: [clip("GX010002.MP4", { duration: 80, created_at: "2026-06-01T09:30:00" }), { path: "/x/" }],
    });
    fakeBackend.fail("get_video_metadata", "Video file not found: /imports/card1/GX010002.MP4");
    await app().loadVideo("/imports/card1/GX010002.MP4", customer("c1"));
    expect(app().video).toEqual({
      id: "/imports/card1/GX010002.MP4", path: "/imports/card1/GX010002.MP4", filename: "GX010002.MP4", duration: 80,
      width: 1920, height: 1080, fps: 30, created_at: "2026-06-01T09:30:00", qr_code: null, customer_id: null, customer_name: null,
    });
    expect(app()).toMatchObject({ videoType: "background", markers: { trim_in: 0, trim_out: 80 }, view: "edit", error: null });
    expect(console.warn).toHaveBeenCalledWith("Failed to get video metadata, using cached data:", "Video file not found: /imports/card1/GX010002.MP4");

    // Nothing known at all: a minute of footage, stamped now, named "Unknown" when the path has no name.
    await app().loadVideo("/x/");
    expect(app().video).toMatchObject({ filename: "Unknown", duration: 60 });
    expect(app().video!.created_at).toMatch(/^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d$/);
  });

  it("still opens the clip when reading its record fails, with the error shown", async () => {
    const broken = clip("GX010003.MP4", { duration: 50 });
    Object.defineProperty(broken, "trim_in", { get: () => { throw new Error("record unreadable"); } });
    useAppStore.setState({ importedVideos: [broken] });
    await app().loadVideo(broken.path, customer("c1"), "skydive");
    expect(app()).toMatchObject({
      video: { path: broken.path, duration: 50, width: 1920 }, view: "edit", error: "record unreadable", isLoading: false,
    });
    expect(console.error).toHaveBeenCalledWith("loadVideo failed:", expect.any(Error));
  });
});

describe("loadVideo write-back and customer", () => {
  it("writes the editor's markers into the clip being left, logging changed trims", async () => {
    const left = clip("GX010001.MP4", { trim_in: 0, trim_out: 100, exit_time: 10, deploy_time: 50, detected_deploy_time: 50 });
    const next = clip("GX010002.MP4", { trim_in: 0, trim_out: 100 });
    useAppStore.setState({ importedVideos: [left, next] });
    await app().loadVideo(left.path, customer("c1"), "skydive");
    // Markers the editor holds but has not written into the clip, and no exit marker.
    useAppStore.setState({ markers: { ...app().markers, trim_in: 12.34, trim_out: 70, exit_time: undefined } });

    await app().loadVideo(next.path, customer("c1"));
    expect(app().importedVideos[0]).toEqual({ ...left, trim_in: 12.34, trim_out: 70 });
    expect(logLines()).toContain("[FP] loadVideo write-back GX010001.MP4: trims 0-100 → 12.3-70");
    expect(fakeBackend.callsOf("log_frontend").at(-1)!.level).toBe("warn");

    // Leaving a clip whose trims the editor did not move writes back silently.
    const lines = logLines().length;
    await app().loadVideo(left.path, customer("c1"));
    expect(logLines()).toHaveLength(lines);
  });

  it.each([
    ["pending", 1],
    ["editing", 1],
    ["ready", 0],
    ["delivered", 0],
  ])("tells the service a %s customer is being edited only while the video is not made", async (status, calls) => {
    const who = customer("c1", status);
    fakeBackend.customers = [who];
    useAppStore.setState({ importedVideos: [clip("GX010001.MP4")] });
    await app().loadVideo("/imports/card1/GX010001.MP4", who);
    await settle();
    expect(app().customer).toEqual(who);
    expect(statusCalls()).toEqual(Array(calls).fill({ customerId: "c1", status: "editing", authToken: "tok" }));
    expect(fakeBackend.callsOf("scan_video_for_qr")).toEqual([]);
  });

  it.each([
    ["the day's manifest says delivered", { dayManifest: [customer("c1", "delivered")] }],
    ["an item of theirs was sent", { renderQueue: [{ id: "r1", customer: customer("c1"), sent_at: "2026-06-01T11:00:00Z" } as never] }],
  ])("leaves a delivered customer's status alone when the record at hand is older (%s)", async (_, known) => {
    useAppStore.setState({ importedVideos: [clip("GX010001.MP4")], dayManifest: [], renderQueue: [], ...known });
    await app().loadVideo("/imports/card1/GX010001.MP4", customer("c1", "pending"));
    await settle();
    expect(statusCalls()).toEqual([]);
    useAppStore.setState({ dayManifest: [], renderQueue: [] });
  });

  it("opens the clip without taking the view when the operator went to the queue meanwhile", async () => {
    const held = deferred<VideoInfo>();
    fakeBackend.answer("get_video_metadata", () => held.promise);
    useAppStore.setState({ importedVideos: [clip("GX010001.MP4")], view: "import" });
    const load = app().loadVideo("/imports/card1/GX010001.MP4", customer("c1"));
    app().setView("queue");
    held.resolve(info("/imports/card1/GX010001.MP4", 80));
    await load;
    expect(app()).toMatchObject({ view: "queue", video: { path: "/imports/card1/GX010001.MP4" } });
  });

  it("keeps editing when the status update fails", async () => {
    fakeBackend.fail("update_customer_status", "Network error: connection refused");
    await app().loadVideo("/imports/card1/GX010001.MP4", customer("c1"));
    await settle();
    expect(app()).toMatchObject({ customer: { id: "c1" }, view: "edit", error: null });
    expect(console.warn).toHaveBeenCalledWith("Failed to update customer status:", "Network error: connection refused");
  });
});

describe("scanForCustomer", () => {
  it("finds the loaded clip's customer by its QR code without changing the clips", async () => {
    const who = customer("c7", "pending", "SORVANE:c7-booking-2026-06-01");
    fakeBackend.customers = [who];
    fakeBackend.answer("scan_video_for_qr", found(who.qr_code));
    useAppStore.setState({ importedVideos: [clip("GX010001.MP4")] });
    const before = app().importedVideos;
    await app().loadVideo("/imports/card1/GX010001.MP4");
    await settle();
    expect(fakeBackend.callsOf("scan_video_for_qr")).toEqual([{ videoPath: "/imports/card1/GX010001.MP4", scanDuration: 15 }]);
    expect(fakeBackend.callsOf("fetch_customer_by_qr")).toEqual([{ qrCode: who.qr_code, authToken: "tok" }]);
    expect(app().customer).toEqual(who);
    expect(app().importedVideos).toBe(before);
    expect(statusCalls()).toEqual([{ customerId: "c7", status: "editing", authToken: "tok" }]);
  });

  it.each<[string, () => void]>([
    ["no code in the clip", () => {}],
    ["a code nobody booked", () => fakeBackend.answer("scan_video_for_qr", found("SORVANE:unknown"))],
    ["a failed scan", () => fakeBackend.fail("scan_video_for_qr", "Video file not found: /imports/card1/GX010001.MP4")],
  ])("leaves the clip without a customer on %s", async (_, arrange) => {
    arrange();
    await app().loadVideo("/imports/card1/GX010001.MP4");
    await settle();
    expect(app()).toMatchObject({ customer: null, view: "edit", error: null });
    expect(statusCalls()).toEqual([]);
  });

  it("does nothing without a loaded clip", async () => {
    await app().scanForCustomer();
    expect(fakeBackend.calls).toEqual([]);
  });
});

describe("overlapping loads", () => {
  /** Holds each clip's metadata answer until the test releases it. */
  function heldMetadata() {
    const held = new Map<string, ReturnType<typeof deferred<VideoInfo>>>();
    fakeBackend.answer("get_video_metadata", (args: CommandArgs) => {
      const answer = deferred<VideoInfo>();
      held.set(String(args.path), answer);
      return answer.promise;
    });
    return (path: string, duration: number) => held.get(path)!.resolve(info(path, duration));
  }
  const first = clip("GX010001.MP4", { trim_in: 1, trim_out: 11 });
  const second = clip("GX010002.MP4", { trim_in: 2, trim_out: 22 });

  it.each([
    ["answered out of order", ["second", "first"]],
    ["answered in order", ["first", "second"]],
  ])("only the newest load reaches the editor when %s", async (_, order) => {
    useAppStore.setState({ importedVideos: [first, second] });
    const answer = heldMetadata();
    const loads = [app().loadVideo(first.path, customer("c1"), "skydive"), app().loadVideo(second.path, customer("c2"))];
    await settle();
    for (const which of order) answer(which === "first" ? first.path : second.path, which === "first" ? 111 : 222);
    await Promise.all(loads);
    await settle();
    expect(app()).toMatchObject({
      video: { path: second.path, duration: 222 }, videoType: "background", customer: { id: "c2" },
      markers: { trim_in: 2, trim_out: 22 }, markersHistory: [{ trim_in: 2, trim_out: 22 }], isLoading: false,
    });
    expect(statusCalls().map((call) => call.customerId)).toEqual(["c2"]);

    // Leaving the clip writes the editor's markers into its own record, not the first clip's.
    app().setMarkers({ trim_out: 20 });
    metadataOf({});
    await app().loadVideo(first.path, customer("c1"));
    expect(app().importedVideos.map((c) => [c.trim_in, c.trim_out])).toEqual([[1, 11], [2, 20]]);
  });

  it.each(["scan", "lookup"])("drops a customer found by QR for a clip the operator has left (late %s)", async (late) => {
    const who = customer("c7", "pending", "SORVANE:c7");
    fakeBackend.customers = [who];
    const held = deferred<void>();
    fakeBackend.answer("scan_video_for_qr", async () => {
      if (late === "scan") await held.promise;
      return found(who.qr_code);
    });
    fakeBackend.answer("fetch_customer_by_qr", async () => {
      if (late === "lookup") await held.promise;
      return who;
    });
    useAppStore.setState({ importedVideos: [first, second] });
    await app().loadVideo(first.path);
    await settle();
    await app().loadVideo(second.path, customer("c2"));
    held.resolve();
    await settle();
    expect(fakeBackend.callsOf("fetch_customer_by_qr")).toHaveLength(late === "lookup" ? 1 : 0);
    expect(app().customer).toMatchObject({ id: "c2" });
    expect(statusCalls().map((call) => call.customerId)).toEqual(["c2"]);
  });
});
