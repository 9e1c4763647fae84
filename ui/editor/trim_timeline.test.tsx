// The trim timeline with synthetic mouse events on a 600 px strip, frames
// stepped by hand and the fake core's filmstrip answers.
import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { useAppStore } from "../core/app_store";
import type { VideoInfo } from "../core/backend_records";
import { deferred, fakeBackend, FAKE_APP_DATA } from "../core/testing/fake_backend";
import { manualFrames } from "./testing/media_stub";
import { TrimTimeline } from "./trim_timeline";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

const DURATION = 60;
const info = (path: string): VideoInfo => ({ id: path, path, filename: "x.mp4", duration: DURATION } as VideoInfo);

let frames: ReturnType<typeof manualFrames>;
let onSeek: ReturnType<typeof vi.fn>;
let setMarkers: ReturnType<typeof vi.fn>;

function place(videoType = "skydive", path = "/imports/A/GX010001.MP4") {
  useAppStore.setState({
    video: info(path),
    videoType: videoType as never,
    markers: { trim_in: 10, trim_out: 40, exit_time: 15, deploy_time: 30 },
  });
  const view = render(<TrimTimeline duration={DURATION} currentTime={12} onSeek={onSeek} />);
  const strip = screen.getByRole("group", { name: "Timeline" });
  strip.getBoundingClientRect = () => ({ left: 0, width: 600, top: 0, height: 50, right: 600, bottom: 50, x: 0, y: 0, toJSON() {} });
  return { ...view, strip };
}
const at = (seconds: number) => ({ clientX: seconds * 10, button: 0 });
const handle = (label: string) => screen.getByRole("slider", { name: `${label} marker` });

beforeEach(() => {
  frames = manualFrames();
  onSeek = vi.fn();
  setMarkers = vi.fn(useAppStore.getState().setMarkers);
  useAppStore.setState({ setMarkers });
});
afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
});

describe("marker drag", () => {
  it("follows the mouse once per frame and writes the store once, at release", () => {
    place();
    fireEvent.mouseDown(handle("IN"), at(10));
    expect(onSeek).toHaveBeenLastCalledWith(10, { clampToTrim: false, forceFrame: true });
    fireEvent.mouseMove(window, at(14));
    fireEvent.mouseMove(window, at(16));
    expect(frames.pending()).toBe(1);
    act(() => frames.step());
    expect(onSeek).toHaveBeenLastCalledWith(16, { clampToTrim: false, forceFrame: true });
    expect(handle("IN").getAttribute("aria-valuenow")).toBe("16");
    expect(screen.getByTitle("Set IN at current playhead position").textContent).toContain("0:16");
    expect(setMarkers).not.toHaveBeenCalled();
    act(() => { fireEvent.mouseUp(window, at(18)); });
    expect(setMarkers.mock.calls).toEqual([[{ trim_in: 18 }]]);
    expect(useAppStore.getState().markers.trim_in).toBe(18);
    expect(frames.pending()).toBe(0);
    // The gesture is over: later moves do nothing.
    fireEvent.mouseMove(window, at(30));
    expect(frames.pending()).toBe(0);
  });

  it("only seeks to the marker for a click without movement", () => {
    place();
    fireEvent.mouseDown(handle("EXIT"), at(15));
    act(() => { fireEvent.mouseUp(window, at(15)); });
    expect(onSeek.mock.calls).toEqual([[15, { clampToTrim: false, forceFrame: true }]]);
    expect(setMarkers).not.toHaveBeenCalled();
  });

  it("stops at the strip's ends, and sends IN past OUT unchanged for the store to refuse", () => {
    place();
    fireEvent.mouseDown(handle("OUT"), at(40));
    fireEvent.mouseMove(window, { clientX: 900 });
    act(() => { fireEvent.mouseUp(window, { clientX: 900 }); });
    expect(setMarkers).toHaveBeenLastCalledWith({ trim_out: 60 });
    fireEvent.mouseDown(handle("IN"), at(10));
    fireEvent.mouseMove(window, at(70));
    act(() => { fireEvent.mouseUp(window, at(70)); });
    expect(setMarkers).toHaveBeenLastCalledWith({ trim_in: 60 });
    expect(useAppStore.getState().markers.trim_in).toBe(10);
    expect(useAppStore.getState().notifications.at(-1)?.message).toBe(
      "IN not moved: IN would come after OUT. A clip keeps at least 1 s between IN and OUT.");
  });
});

describe("scrub", () => {
  it("pauses playback while scrubbing, seeks inside the trim and resumes on release", () => {
    const { strip } = place();
    useAppStore.setState({ isPlaying: true });
    fireEvent.mouseDown(strip, at(5));
    expect(useAppStore.getState().isPlaying).toBe(false);
    expect(onSeek).toHaveBeenLastCalledWith(5, { clampToTrim: true, forceFrame: true });
    fireEvent.mouseMove(window, at(20));
    act(() => frames.step());
    expect(onSeek).toHaveBeenLastCalledWith(20, { clampToTrim: true, forceFrame: true });
    act(() => { fireEvent.mouseUp(window, at(22)); });
    expect(onSeek).toHaveBeenLastCalledWith(22, { clampToTrim: true, forceFrame: true });
    expect(useAppStore.getState().isPlaying).toBe(true);
  });
});

describe("markers and buttons", () => {
  it("shows only IN and OUT on an interview and sets a marker at the playhead", () => {
    place("interview");
    expect(screen.getAllByRole("slider").map((s) => s.getAttribute("aria-label"))).toEqual(["IN marker", "OUT marker"]);
    useAppStore.setState({ currentTime: 22.5 });
    act(() => screen.getByTitle("Set OUT at current playhead position").click());
    expect(setMarkers).toHaveBeenCalledWith({ trim_out: 22.5 });
  });
});

describe("filmstrip", () => {
  it("asks for the clip's frames in its own folder and shows them", async () => {
    place();
    await act(async () => {});
    expect(fakeBackend.callsOf("generate_filmstrip")).toEqual([{
      videoPath: "/imports/A/GX010001.MP4",
      outputDir: expect.stringMatching(new RegExp(`^${FAKE_APP_DATA}/filmstrips/GX010001_MP4_[0-9a-f]{8}$`)),
      frameCount: 15,
      duration: DURATION,
    }]);
    expect(document.querySelectorAll(".timeline-frame")).toHaveLength(15);
  });

  it("drops the answer for a clip that is no longer shown", async () => {
    const late = deferred<string[]>();
    fakeBackend.answer("generate_filmstrip", (args: Record<string, unknown>) =>
      (String(args.videoPath).includes("/A/") ? late.promise : ["/fs/b/frame_0000.jpg"]));
    const { rerender } = place();
    await act(async () => {});
    act(() => useAppStore.setState({ video: info("/imports/B/GX010001.MP4") }));
    rerender(<TrimTimeline duration={DURATION} currentTime={12} onSeek={onSeek} />);
    await act(async () => {});
    await act(async () => late.resolve(["/fs/a/frame_0000.jpg", "/fs/a/frame_0001.jpg"]));
    const shown = [...document.querySelectorAll<HTMLImageElement>(".timeline-frame")].map((img) => img.getAttribute("src"));
    expect(shown).toEqual([`/asset/${encodeURIComponent("/fs/b/frame_0000.jpg")}`]);
  });

  it("keeps the placeholder, with the trim lit, when the filmstrip fails", async () => {
    vi.spyOn(console, "error").mockImplementation(() => {});
    fakeBackend.fail("generate_filmstrip", "Filmstrip generation failed with code: -3");
    place();
    await act(async () => {});
    const bars = [...screen.getByTestId("timeline-placeholder").children];
    expect(bars).toHaveLength(60);
    expect(bars.filter((bar) => bar.classList.contains("lit"))).toHaveLength(31);
    expect(console.error).toHaveBeenCalledWith("Filmstrip generation failed:", "Filmstrip generation failed with code: -3");
  });
});
