// The editor as the operator uses it, on a seeded store with a stubbed
// media element and display frames stepped by hand.
import { act, cleanup, fireEvent, render, screen, within } from "@testing-library/react";
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import { useAppStore } from "../core/app_store";
import type { Customer, MusicTrack, VideoInfo } from "../core/backend_records";
import type { ImportedClip } from "../workflow/imported_clip";
import { editorPlatform } from "./editor_platform";
import { EditorView, FULLSCREEN_POLL_MS } from "./editor_view";
import { playerErrorText } from "./editor_player";
import { installMediaStub, manualFrames, media } from "./testing/media_stub";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

const CUSTOMER: Customer = { id: "c1", name: "Ada Jumper", email: "ada@example.test", jump_date: "", qr_code: "", video_status: "" };
const TRACK: MusicTrack = {
  id: "t1", name: "Skyline", file_url: "/music/skyline.mp3", duration: 180, intro_end: 8, buildup_start: 33, drop_time: 45, outro_start: 160,
};
const clip = (name: string, fields: Partial<ImportedClip> = {}): ImportedClip =>
  ({ path: `/imports/${name}.mp4`, filename: `${name}.mp4`, customer: CUSTOMER, import_batch: "A", duration: 30, ...fields });
const info = (path: string, duration = 30): VideoInfo => ({
  id: path, path, filename: path.slice(path.lastIndexOf("/") + 1), duration, width: 1920, height: 1080, fps: 30,
  created_at: "", qr_code: null, customer_id: null, customer_name: null,
} as VideoInfo);

let frames: ReturnType<typeof manualFrames>;
let autoEdit: ReturnType<typeof vi.fn>;
let queueRender: ReturnType<typeof vi.fn>;
let loadVideo: ReturnType<typeof vi.fn>;

function seed(fields: Partial<ReturnType<typeof useAppStore.getState>> = {}) {
  const jump = clip("jump", { video_type: "skydive" });
  useAppStore.setState({
    importedVideos: [jump],
    selectedCustomerId: "c1",
    customer: CUSTOMER,
    video: info(jump.path),
    videoType: "skydive",
    markers: { trim_in: 10, trim_out: 20, exit_time: 12, deploy_time: 18 },
    markersHistory: [{ trim_in: 10, trim_out: 20, exit_time: 12, deploy_time: 18 }],
    markersHistoryIndex: 0,
    currentTime: 10,
    autoEditSummary: { done: true },
    selectedTrack: TRACK,
    userPickedEditorClip: true,
    autoEdit, queueRender, loadVideo,
    ...fields,
  });
}

const player = () => screen.getByLabelText("Clip player") as HTMLVideoElement;
const key = (init: KeyboardEventInit) => act(() => { fireEvent.keyDown(window, init); });
const now = () => useAppStore.getState().currentTime;

beforeAll(installMediaStub);
beforeEach(() => {
  frames = manualFrames();
  autoEdit = vi.fn();
  queueRender = vi.fn(async () => {});
  loadVideo = vi.fn(async () => {});
  vi.spyOn(editorPlatform, "isFullscreen").mockResolvedValue(false);
  vi.spyOn(editorPlatform, "setFullscreen").mockResolvedValue();
});
afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
  vi.useRealTimers();
});

describe("keys", () => {
  it("steps a frame with the arrows and 5 s with Shift, never leaving the trim", () => {
    seed({ currentTime: 15 });
    render(<EditorView />);
    key({ key: "ArrowRight" });
    expect(now()).toBeCloseTo(15 + 1 / 30);
    expect(media(player()).currentTime).toBeCloseTo(15 + 1 / 30);
    key({ key: "ArrowLeft" });
    key({ key: "ArrowLeft" });
    expect(now()).toBeCloseTo(15 - 1 / 30);
    key({ key: "ArrowLeft", shiftKey: true });
    expect(now()).toBe(10);
    key({ key: "ArrowLeft" });
    expect(now()).toBe(10);
    key({ key: "ArrowRight", shiftKey: true });
    key({ key: "ArrowRight", shiftKey: true });
    key({ key: "ArrowRight", shiftKey: true });
    expect(now()).toBe(20);
    key({ key: "ArrowRight" });
    expect(now()).toBe(20);
  });

  it("sets IN and OUT on every clip type, EXIT and OPEN only on skydive clips", () => {
    seed({ currentTime: 14, videoType: "interview" });
    render(<EditorView />);
    key({ key: "e" });
    key({ key: "d" });
    key({ key: "i" });
    expect(useAppStore.getState().markers).toEqual({ trim_in: 14, trim_out: 20, exit_time: 12, deploy_time: 18 });
    act(() => useAppStore.setState({ videoType: "skydive", currentTime: 16 }));
    key({ key: "E" });
    expect(useAppStore.getState().markers.exit_time).toBe(16);
  });

  it("refuses by key an OUT that leaves less than a second after IN, and says so", () => {
    seed({ currentTime: 10.1, notifications: [] });
    render(<EditorView />);
    key({ key: "o" });
    expect(useAppStore.getState().markers).toMatchObject({ trim_in: 10, trim_out: 20 });
    expect(useAppStore.getState().notifications.map((toast) => toast.message)).toEqual([
      "OUT not moved: the clip would be 0.1 s long. A clip keeps at least 1 s between IN and OUT."]);
  });

  it("rests while the operator types or a dialog is open", () => {
    seed({ currentTime: 15 });
    render(<EditorView />);
    const field = document.body.appendChild(document.createElement("input"));
    field.focus();
    key({ key: "ArrowRight" });
    key({ key: "i" });
    expect(now()).toBe(15);
    field.remove();
    const dialog = document.body.appendChild(document.createElement("div"));
    dialog.setAttribute("role", "dialog");
    key({ key: "ArrowRight" });
    key({ key: " ", code: "Space" });
    expect(now()).toBe(15);
    expect(useAppStore.getState().isPlaying).toBe(false);
    dialog.remove();
    key({ key: "ArrowRight" });
    expect(now()).toBeCloseTo(15 + 1 / 30);
  });

  it("keeps its keys beside a dialog the operator cannot see", () => {
    seed({ currentTime: 15 });
    render(<EditorView />);
    // A screen kept mounted but hidden, holding an open dialog of its own.
    const hiddenScreen = document.body.appendChild(document.createElement("div"));
    hiddenScreen.hidden = true;
    hiddenScreen.innerHTML = '<div role="dialog" aria-modal="true" aria-label="Card copied"><button>OK</button></div>';
    const styled = document.body.appendChild(document.createElement("div"));
    styled.innerHTML = '<div style="display: none"><div role="alertdialog"></div></div><div role="dialog" style="visibility: hidden"></div>';
    key({ key: "ArrowRight" });
    expect(now()).toBeCloseTo(15 + 1 / 30);
    key({ key: "i" });
    expect(useAppStore.getState().markers.trim_in).toBeCloseTo(15 + 1 / 30);
    key({ key: " ", code: "Space" });
    expect(useAppStore.getState().isPlaying).toBe(true);
    // The same dialog shown silences them again.
    hiddenScreen.hidden = false;
    key({ key: "ArrowRight" });
    expect(now()).toBeCloseTo(15 + 1 / 30);
    hiddenScreen.remove();
    styled.remove();
  });

  it("queues once for a held Ctrl+Enter, with the customer, and not while rendering is not allowed", () => {
    seed();
    render(<EditorView />);
    key({ key: "Enter", ctrlKey: true });
    key({ key: "Enter", ctrlKey: true, repeat: true });
    key({ key: "Enter", ctrlKey: true, repeat: true });
    expect(queueRender.mock.calls).toEqual([[{ customerId: "c1", keepImportState: true }]]);
    act(() => useAppStore.setState({
      importedVideos: [clip("jump", { video_type: "skydive", original_path: "/card/jump.mp4", safe_copy_verified: false })],
    }));
    key({ key: "Enter", metaKey: true });
    expect(queueRender).toHaveBeenCalledTimes(1);
  });
});

describe("playback", () => {
  it("names the play button and shows the name as a tooltip, as its neighbours do", async () => {
    seed({ currentTime: 18 });
    render(<EditorView />);
    const play = screen.getByRole("button", { name: "Play" });
    expect(play.title).toBe("Play");
    await act(async () => play.click());
    expect(screen.getByRole("button", { name: "Pause" }).title).toBe("Pause");
  });

  it("loops from OUT back to IN while playing", async () => {
    seed({ currentTime: 18 });
    render(<EditorView />);
    media(player()).currentTime = 18;
    await act(async () => screen.getByRole("button", { name: "Play" }).click());
    expect(useAppStore.getState().isPlaying).toBe(true);
    expect(media(player()).paused).toBe(false);
    media(player()).currentTime = 19.5;
    act(() => frames.step());
    expect(now()).toBe(19.5);
    media(player()).currentTime = 19.505;
    act(() => frames.step());
    expect(now()).toBe(19.5);
    media(player()).currentTime = 20.02;
    act(() => frames.step());
    expect(media(player()).currentTime).toBe(10);
    expect(now()).toBe(10);
  });

  it("starts at IN when Space is pressed outside the trim", async () => {
    seed({ currentTime: 25 });
    render(<EditorView />);
    media(player()).currentTime = 25;
    await act(async () => { fireEvent.keyDown(window, { key: " ", code: "Space" }); });
    expect(media(player()).currentTime).toBe(10);
    expect(now()).toBe(10);
    expect(useAppStore.getState().isPlaying).toBe(true);
  });

  it("turns playing back off when the player refuses to start", async () => {
    seed();
    render(<EditorView />);
    media(player()).refusePlay = true;
    await act(async () => useAppStore.getState().setIsPlaying(true));
    await act(async () => {});
    expect(useAppStore.getState().isPlaying).toBe(false);
  });

  it("seeks a paused player once more at the next frame when it settled elsewhere", () => {
    seed({ currentTime: 15 });
    render(<EditorView />);
    key({ key: "ArrowRight" });
    key({ key: "ArrowRight" });
    expect(frames.pending()).toBe(1);
    media(player()).currentTime = 14.8;
    act(() => frames.step());
    expect(media(player()).currentTime).toBeCloseTo(15 + 2 / 30);
  });

  it("opens the clip at its IN point once the metadata is there", () => {
    seed({ currentTime: 0 });
    render(<EditorView />);
    act(() => { fireEvent.loadedMetadata(player()); });
    expect(media(player()).currentTime).toBe(10);
    expect(now()).toBe(10);
  });

  it("covers the picture with the player's error and retries through loadVideo", async () => {
    seed();
    render(<EditorView />);
    Object.defineProperty(player(), "error", { configurable: true, value: { code: 3, message: "" } });
    vi.spyOn(console, "error").mockImplementation(() => {});
    act(() => { fireEvent.error(player()); });
    expect(screen.getByRole("alert").textContent).toContain("Video Error");
    expect(screen.getByRole("alert").textContent).toContain("Decoding error. Try restarting the app.");
    vi.mocked(HTMLMediaElement.prototype.load).mockClear();
    await act(async () => screen.getByRole("button", { name: "Retry" }).click());
    expect(loadVideo).toHaveBeenCalledWith("/imports/jump.mp4", CUSTOMER, "skydive");
    expect(HTMLMediaElement.prototype.load).toHaveBeenCalled();
    expect(screen.queryByRole("alert")).toBeNull();
  });

  it.each([
    [null, "Failed to load video."],
    [{ code: 1 }, "Failed to load video.\nLoading was aborted."],
    [{ code: 4 }, "Failed to load video.\nFormat not supported."],
    [{ code: 9, message: "odd" }, "Failed to load video.\nodd"],
    [{ code: 9, message: "" }, "Failed to load video.\nUnknown error."],
  ])("error %o reads %j", (error, text) => {
    expect(playerErrorText(error)).toBe(text);
  });

  it("follows full screen changes made elsewhere through the 1 s poll", async () => {
    vi.useFakeTimers();
    seed();
    render(<EditorView />);
    vi.mocked(editorPlatform.isFullscreen).mockResolvedValue(true);
    await act(async () => { await vi.advanceTimersByTimeAsync(FULLSCREEN_POLL_MS); });
    expect(useAppStore.getState().isFullscreen).toBe(true);
    expect(screen.getByRole("button", { name: "Exit fullscreen" })).toBeTruthy();
  });
});

describe("settings column", () => {
  it("disables both extras, shown on, without a customer", () => {
    seed({ selectedCustomerId: null, customer: null });
    render(<EditorView />);
    for (const name of ["9:16 vertical export", "GoPro stills"]) {
      const toggle = screen.getByRole("switch", { name });
      expect(toggle.getAttribute("aria-checked")).toBe("true");
      expect((toggle as HTMLButtonElement).disabled).toBe(true);
    }
    expect(screen.getByText("No customer matched")).toBeTruthy();
  });

  it("switches a customer's extras", async () => {
    seed();
    render(<EditorView />);
    await act(async () => screen.getByRole("switch", { name: "9:16 vertical export" }).click());
    expect(useAppStore.getState().renderExtrasByCustomer.c1).toEqual({ vertical: false, stills: true });
    expect(screen.getByRole("switch", { name: "9:16 vertical export" }).getAttribute("aria-checked")).toBe("false");
  });

  it("offers the card's own photos, and stores the stills chosen in the grid", async () => {
    seed({ importedPhotos: ["/imports/a.jpg", "/imports/b.jpg"], importHadMultiCustomers: false });
    render(<EditorView />);
    expect(screen.getByText("Card has real photos — they ship instead")).toBeTruthy();
    await act(async () => screen.getByRole("button", { name: "Open stills" }).click());
    const grid = screen.getByRole("dialog", { name: "Review stills" });
    await act(async () => within(grid).getByRole("button", { name: "a.jpg" }).click());
    expect(useAppStore.getState().importedPhotoSelection).toEqual(["/imports/b.jpg"]);
    // The grid is a dialog: the editor's keys rest while it is open.
    key({ key: "ArrowRight" });
    expect(now()).toBe(10);
    cleanup();
    // Another customer's card photos are never offered, nor photos of a card both customers share.
    const other: Customer = { ...CUSTOMER, id: "c2", name: "Bo Other" };
    const otherCard = clip("other", { customer: other, path: "/imports/bo/jump.mp4" });
    seed({ importedPhotos: ["/imports/bo/b1.jpg"], importedVideos: [clip("jump", { video_type: "skydive" }), otherCard],
      importHadMultiCustomers: true });
    render(<EditorView />);
    expect(screen.getByText("Pulled from the footage on export")).toBeTruthy();
    expect(screen.queryByRole("button", { name: "Open stills" })).toBeNull();
    cleanup();
    seed({ importedPhotos: ["/imports/a.jpg"], importedVideos: [clip("jump", { video_type: "skydive" }),
      clip("shared", { customer: other })], importHadMultiCustomers: true });
    render(<EditorView />);
    expect(screen.queryByRole("button", { name: "Open stills" })).toBeNull();
  });

  it("choosing among this customer's stills keeps another customer's choice", async () => {
    const other: Customer = { ...CUSTOMER, id: "c2", name: "Bo Other" };
    seed({
      importedVideos: [clip("jump", { video_type: "skydive" }), clip("other", { customer: other, path: "/imports/bo/j.mp4" })],
      importedPhotos: ["/imports/a.jpg", "/imports/bo/b1.jpg", "/imports/b.jpg"],
      importedPhotoSelection: ["/imports/a.jpg", "/imports/bo/b1.jpg"], importHadMultiCustomers: true,
    });
    render(<EditorView />);
    await act(async () => screen.getByRole("button", { name: "Open stills" }).click());
    const grid = screen.getByRole("dialog", { name: "Review stills" });
    expect(within(grid).queryByRole("button", { name: "b1.jpg" })).toBeNull();
    await act(async () => within(grid).getByRole("button", { name: "b.jpg" }).click());
    expect(useAppStore.getState().importedPhotoSelection).toEqual(["/imports/a.jpg", "/imports/bo/b1.jpg", "/imports/b.jpg"]);
  });

  it("keeps Add to Queue disabled until the card copy is verified, then writes the trim and queues", async () => {
    const copying = clip("jump", { video_type: "skydive", original_path: "/card/jump.mp4", safe_copy_verified: false });
    seed({ importedVideos: [copying] });
    render(<EditorView />);
    const button = screen.getByRole("button", { name: "Add to Queue" }) as HTMLButtonElement;
    expect(button.disabled).toBe(true);
    expect(button.title).toBe("Copy into Sorvane must finish before rendering");
    act(() => useAppStore.setState({ importedVideos: [{ ...copying, safe_copy_verified: true }] }));
    expect(button.disabled).toBe(false);
    expect(button.title).toBe("Renders in background");
    await act(async () => button.click());
    expect(useAppStore.getState().importedVideos[0]).toMatchObject({ trim_in: 10, trim_out: 20 });
    expect(queueRender).toHaveBeenCalledWith({ customerId: "c1", keepImportState: true });
    act(() => useAppStore.setState({ isQueueingRender: true }));
    expect(screen.getByRole("button", { name: "Queueing..." })).toHaveProperty("disabled", true);
  });
});

describe("filming mode and hints", () => {
  it("asks before a re-cut discards trims made by hand, then applies the mode to the customer", async () => {
    seed({ importedVideos: [clip("jump", { video_type: "skydive", trim_in: 3, trim_out: 9 })], filmingMode: "handcam" });
    vi.spyOn(console, "warn").mockImplementation(() => {});
    render(<EditorView />);
    expect(screen.getByText("Default → Handicam")).toBeTruthy();
    await act(async () => screen.getByRole("button", { name: "Outside" }).click());
    expect(screen.getByText("Re-cutting as Outside rebuilds the edit and discards your manual trims.")).toBeTruthy();
    expect(screen.getByRole("button", { name: "Outside" }).className).toBe("pending");
    await act(async () => screen.getByRole("button", { name: "Keep trims" }).click());
    expect(screen.queryByText(/^Re-cutting as/)).toBeNull();
    expect(autoEdit).not.toHaveBeenCalled();
    await act(async () => screen.getByRole("button", { name: "Outside" }).click());
    await act(async () => screen.getByRole("button", { name: "Re-cut" }).click());
    expect(useAppStore.getState().filmingModeByCustomer).toEqual({ c1: "outside" });
    expect(autoEdit).toHaveBeenCalledWith({ customerId: "c1", reason: "sourceChange", replaceHandTrims: true });
    expect(screen.getByText("Set → Outside")).toBeTruthy();
    expect(screen.getByText("Outside camera only")).toBeTruthy();
  });

  it("reads every time in one clock form, and says the drop is the edit's, not the track's", () => {
    seed({ currentTime: 12.5, musicSync: { music_start_offset: 37, fade_out_at: 60, drop_lands_at: 8, total_duration: 70 } });
    render(<EditorView />);
    expect(screen.getByTestId("current-time").parentElement?.textContent).toBe("0:12.50 / 0:30.00");
    expect(screen.getByText("Drop: 0:08.00 in the edit")).toBeTruthy();
  });

  it("asks before a new track re-cuts over trims made by hand: Keep trims keeps the cut and puts the new drop on its exit", async () => {
    const other: MusicTrack = { ...TRACK, id: "t2", name: "Second Song", drop_time: 50 };
    const trimmed = clip("jump", { video_type: "skydive", trim_in: 10, trim_out: 20, exit_time: 12, trimmed_by_hand: true });
    seed({ musicTracks: [TRACK, other], importedVideos: [trimmed] });
    vi.spyOn(console, "warn").mockImplementation(() => {});
    autoEdit.mockImplementation(() => useAppStore.setState({ autoEditSummary: { done: true } }));
    render(<EditorView />);
    const pick = async () => {
      await act(async () => screen.getByRole("button", { name: "Change" }).click());
      const dialog = screen.getByRole("dialog", { name: "Select Music" });
      const row = within(dialog).getByText("Second Song", { selector: ".track-name" }).closest(".track-row") as HTMLElement;
      await act(async () => within(row).getByRole("button", { name: "Select" }).click());
    };
    await pick();
    expect(screen.getByText("Re-cutting to Second Song rebuilds the edit and discards your manual trims.")).toBeTruthy();
    expect(useAppStore.getState().selectedTrack?.id).toBe(TRACK.id);
    await act(async () => screen.getByRole("button", { name: "Keep trims" }).click());
    // The exit lies 2 s into the kept cut; the new track's drop at 50 s lands there.
    expect(useAppStore.getState()).toMatchObject({
      selectedTrack: { id: "t2" }, importedVideos: [trimmed], markers: { trim_in: 10, trim_out: 20 },
      musicSync: { drop_lands_at: 2, music_start_offset: 48, total_duration: 10 },
    });
    expect(screen.getByText("Drop: 0:02.00 in the edit")).toBeTruthy();
    expect(autoEdit).not.toHaveBeenCalled();
    // Re-cut: the track goes in and the automatic edit replaces the hand trims.
    act(() => useAppStore.setState({ selectedTrack: TRACK }));
    await pick();
    await act(async () => screen.getByRole("button", { name: "Re-cut" }).click());
    expect(useAppStore.getState().selectedTrack?.id).toBe("t2");
    expect(autoEdit.mock.calls).toEqual([[{ customerId: "c1", reason: "trackRecut", replaceHandTrims: true }]]);
  });

  it("hints Exit and Deploy only on skydive clips", () => {
    seed();
    render(<EditorView />);
    const hints = () => screen.getByLabelText("Keyboard hints").textContent?.replace(/\s+/g, " ").trim();
    expect(hints()).toBe("Space Play | I In O Out | ←→ Frame Shift 5s | E Exit D Deploy | Ctrl+Enter Queue");
    act(() => useAppStore.setState({ videoType: "interview" }));
    expect(hints()).toBe("Space Play | I In O Out | ←→ Frame Shift 5s | Ctrl+Enter Queue");
  });
});

describe("automatic run", () => {
  it("cuts once when no edit exists, and does not restart on the clip changes of a run that left no summary", () => {
    // A run without any usable track still assigns camera sources, then ends without a summary.
    autoEdit.mockImplementation(() => useAppStore.setState((state) => ({
      importedVideos: state.importedVideos.map((c) => ({ ...c, camera_source: c.camera_source === "handcam" ? "outside" : "handcam" })),
    })));
    seed({ autoEditSummary: null, selectedTrack: null, autoEdit });
    render(<EditorView />);
    expect(autoEdit.mock.calls).toEqual([[{ customerId: "c1", reason: "editorAutoRun" }]]);
    act(() => useAppStore.setState((state) => ({ importedVideos: [...state.importedVideos] })));
    expect(autoEdit).toHaveBeenCalledTimes(1);
    // A track chosen afterwards is a new reason to cut.
    act(() => useAppStore.getState().selectTrack(TRACK));
    expect(autoEdit).toHaveBeenCalledTimes(2);
  });

  it("re-cuts after a track change that emptied a finished edit, and never without a skydive clip", () => {
    seed();
    render(<EditorView />);
    expect(autoEdit).not.toHaveBeenCalled();
    act(() => useAppStore.getState().selectTrack(TRACK));
    expect(autoEdit).toHaveBeenCalledTimes(1);
    cleanup();
    autoEdit.mockClear();
    seed({ autoEditSummary: null, importedVideos: [clip("talk", { video_type: "interview" })] });
    render(<EditorView />);
    expect(autoEdit).not.toHaveBeenCalled();
  });
});

describe("clip list", () => {
  it("swaps two cards' cameras and re-cuts", async () => {
    const a = clip("a", { import_batch: "A", order: 0, video_type: "skydive" });
    const b = clip("b", { import_batch: "B", order: 1 });
    seed({ importedVideos: [a, b] });
    render(<EditorView />);
    expect(screen.getByText("Card 1 · 1")).toBeTruthy();
    await act(async () => screen.getByRole("button", { name: "Swap cameras" }).click());
    expect(useAppStore.getState().importedVideos.map((c) => c.camera_source)).toEqual(["outside", "handcam"]);
    expect(autoEdit).toHaveBeenCalledWith({ customerId: "c1", reason: "swapCollections", replaceHandTrims: true });
  });

  it("warns before a swap discards trims made by hand", async () => {
    vi.spyOn(console, "warn").mockImplementation(() => {});
    const a = clip("a", { import_batch: "A", order: 0, video_type: "skydive", trim_in: 2, trim_out: 9, camera_source: "handcam" });
    const b = clip("b", { import_batch: "B", order: 1, trim_in: 0, trim_out: 5, camera_source: "outside" });
    seed({ importedVideos: [a, b] });
    render(<EditorView />);
    expect(screen.getByText("Handicam · 1")).toBeTruthy();
    await act(async () => screen.getByRole("button", { name: "Swap cameras" }).click());
    expect(screen.getByText("Swapping re-cuts the edit and discards manual trims.")).toBeTruthy();
    await act(async () => screen.getByRole("button", { name: "Keep" }).click());
    expect(useAppStore.getState().importedVideos.map((c) => c.camera_source)).toEqual(["handcam", "outside"]);
    await act(async () => screen.getByRole("button", { name: "Swap cameras" }).click());
    await act(async () => screen.getByRole("button", { name: "Swap & re-cut" }).click());
    expect(useAppStore.getState().importedVideos.map((c) => c.camera_source)).toEqual(["outside", "handcam"]);
    expect(autoEdit).toHaveBeenCalledWith({ customerId: "c1", reason: "swapCollections", replaceHandTrims: true });
    expect(screen.queryByText("Swapping re-cuts the edit and discards manual trims.")).toBeNull();
  });

  it("offers the long clip as the jump and marks it", async () => {
    const long = clip("long", { duration: 95 });
    seed({ importedVideos: [long, clip("short", { duration: 67 })], videoType: "background" });
    render(<EditorView />);
    expect(screen.getByText("No jump tagged — long.mp4 (1:35.00) looks like the skydive.")).toBeTruthy();
    await act(async () => screen.getByRole("button", { name: "Mark as skydive" }).click());
    expect(useAppStore.getState().importedVideos[0].video_type).toBe("skydive");
  });

  it("switches once to the jump clip unless the operator picked a clip", () => {
    const talk = clip("talk", { video_type: "interview", order: 0 });
    const jump = clip("jump", { video_type: "skydive", order: 1 });
    seed({ importedVideos: [talk, jump], video: info(talk.path), videoType: "interview", userPickedEditorClip: false });
    render(<EditorView />);
    expect(loadVideo.mock.calls).toEqual([[jump.path, CUSTOMER, "skydive"]]);
    cleanup();
    loadVideo.mockClear();
    seed({ importedVideos: [talk, jump], video: info(talk.path), videoType: "interview", userPickedEditorClip: true });
    render(<EditorView />);
    expect(loadVideo).not.toHaveBeenCalled();
  });
});
