// The music picker with a stubbed audio element and the fake core's music import.
import { act, cleanup, fireEvent, render, screen, within } from "@testing-library/react";
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import { useAppStore } from "../core/app_store";
import type { MusicTrack } from "../core/backend_records";
import { fakeBackend, FAKE_APP_DATA } from "../core/testing/fake_backend";
import { fakeFileDialog } from "../core/testing/fake_bridge";
import { editorPlatform } from "./editor_platform";
import { MusicPicker } from "./music_picker";
import { installMediaStub, media } from "./testing/media_stub";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

const track = (id: string, fields: Partial<MusicTrack> = {}): MusicTrack => ({
  id, name: id, file_url: `/music/${id}.mp3`, duration: 120, intro_end: 0, buildup_start: 0, drop_time: 45, outro_start: 100, ...fields,
});
const SERVICE = track("service", { name: "Service Song", file_url: "https://cdn.example.test/s.mp3" });
const LOCAL = track("local_mine", { name: "Mine" });

let onClose: ReturnType<typeof vi.fn>;
const audio = () => document.querySelector("audio") as HTMLAudioElement;
const row = (name: string) => screen.getByText(name, { selector: ".track-name" }).closest(".track-row") as HTMLElement;
const press = (init: KeyboardEventInit) => act(async () => { fireEvent.keyDown(window, init); });

function open(tracks: MusicTrack[] = [SERVICE, LOCAL]) {
  useAppStore.setState({ musicTracks: tracks, localMusicTracks: tracks.filter((t) => t.id.startsWith("local_")) });
  render(<MusicPicker onClose={onClose} />);
}

beforeAll(installMediaStub);
beforeEach(() => {
  onClose = vi.fn();
});
afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
});

describe("previews", () => {
  it("plays from 5 s before the drop, stops, and plays from there again", async () => {
    open();
    const play = within(row("Mine")).getByRole("button", { name: "Preview from just before the drop" });
    await act(async () => play.click());
    expect(media(audio()).currentTime).toBe(40);
    expect(media(audio()).paused).toBe(false);
    media(audio()).currentTime = 52;
    fireEvent.timeUpdate(audio());
    await act(async () => within(row("Mine")).getByRole("button", { name: "Pause preview" }).click());
    expect(media(audio()).paused).toBe(true);
    await act(async () => within(row("Mine")).getByRole("button", { name: "Preview from just before the drop" }).click());
    expect(media(audio()).currentTime).toBe(40);
    expect(screen.getByText("Mine", { selector: ".drop-editor-name" })).toBeTruthy();
  });

  it("opens a track with an early drop at 0, and a service track at its own address", async () => {
    open([track("local_early", { name: "Early", drop_time: 3 }), SERVICE]);
    await act(async () => row("Early").click());
    expect(media(audio()).currentTime).toBe(0);
    expect(audio().getAttribute("src")).toBe(`/asset/${encodeURIComponent("/music/local_early.mp3")}`);
    await act(async () => row("Service Song").click());
    expect(audio().getAttribute("src")).toBe("https://cdn.example.test/s.mp3");
    expect(screen.getByText("A drop set on this track applies until the track list reloads.")).toBeTruthy();
  });
});

describe("a track that cannot play", () => {
  it("says so when its file does not load, and forgets it once another track plays", async () => {
    open();
    await act(async () => within(row("Mine")).getByRole("button", { name: "Preview from just before the drop" }).click());
    fireEvent.error(audio());
    expect(screen.getByRole("alert").textContent).toBe('Cannot play "Mine": its audio file could not be loaded.');
    expect(within(row("Mine")).getByRole("button", { name: "Preview from just before the drop" })).toBeTruthy();
    await act(async () => within(row("Service Song")).getByRole("button", { name: "Preview from just before the drop" }).click());
    expect(screen.queryByRole("alert")).toBeNull();
    expect(media(audio()).paused).toBe(false);
  });

  it("says so when the player refuses to start it", async () => {
    open();
    media(audio()).refusePlay = true;
    await act(async () => within(row("Mine")).getByRole("button", { name: "Preview from just before the drop" }).click());
    expect(screen.getByRole("alert").textContent).toBe('Cannot play "Mine": its audio file could not be loaded.');
    expect(within(row("Mine")).queryByRole("button", { name: "Pause preview" })).toBeNull();
  });

  it("says so at once for a file that is neither local nor https, and plays nothing", async () => {
    open([track("odd", { name: "Odd", file_url: "http://plain.example.test/odd.mp3" })]);
    await act(async () => within(row("Odd")).getByRole("button", { name: "Preview from just before the drop" }).click());
    expect(screen.getByRole("alert").textContent).toBe(
      'Cannot play "Odd": its audio file is neither on this computer nor at an https address.');
    expect(audio().hasAttribute("src")).toBe(false);
    expect(media(audio()).paused).toBe(true);
    expect(within(row("Odd")).queryByRole("button", { name: "Pause preview" })).toBeNull();
  });
});

describe("drop editor and keys", () => {
  it("keeps Enter and the set button idle at 0, then stores 63.3 for 63.27 s shown as 1:03", async () => {
    open([track("local_zero", { name: "Zero", drop_time: 0 })]);
    useAppStore.setState({ localMusicTracks: [track("local_zero", { name: "Zero", drop_time: 0 })] });
    await act(async () => row("Zero").click());
    expect((screen.getByRole("button", { name: /^Set Drop at 0:00/ }) as HTMLButtonElement).disabled).toBe(true);
    await press({ key: "Enter" });
    expect(onClose).not.toHaveBeenCalled();
    await press({ key: " ", code: "Space" });
    media(audio()).currentTime = 63.27;
    fireEvent.timeUpdate(audio());
    const set = screen.getByRole("button", { name: "Set Drop at 1:03 & Use" });
    expect((set as HTMLButtonElement).disabled).toBe(false);
    await press({ key: "Enter" });
    expect(useAppStore.getState().selectedTrack).toMatchObject({ id: "local_zero", drop_time: 63.3 });
    expect(useAppStore.getState().musicTracks[0].drop_time).toBe(63.3);
    expect(onClose).toHaveBeenCalledTimes(1);
  });

  it("seeks a second with the arrows inside the track and keeps the keys from the page", async () => {
    open();
    await act(async () => row("Mine").click());
    const behind = vi.fn();
    window.addEventListener("keydown", behind);
    await press({ key: "ArrowRight" });
    await press({ key: "ArrowRight" });
    await press({ key: "ArrowLeft" });
    expect(media(audio()).currentTime).toBe(41);
    expect(behind).not.toHaveBeenCalled();
    await press({ key: "x" });
    expect(behind).toHaveBeenCalledTimes(1);
    window.removeEventListener("keydown", behind);
  });
});

describe("library", () => {
  it("removes a local track after the confirmation and closes its drop editor; service tracks have no remove", async () => {
    open();
    expect(within(row("Service Song")).queryByRole("button", { name: "Remove track" })).toBeNull();
    await act(async () => row("Mine").click());
    await act(async () => within(row("Mine")).getByRole("button", { name: "Remove track" }).click());
    const confirm = screen.getByRole("alertdialog");
    expect(confirm.textContent).toContain("\"Mine\" will be removed from your local library.");
    await act(async () => within(confirm).getByRole("button", { name: "Remove" }).click());
    expect(useAppStore.getState().musicTracks.map((t) => t.id)).toEqual(["service"]);
    expect(document.querySelector(".drop-editor")).toBeNull();
  });

  it("describes random mode and selects a track", async () => {
    open();
    await act(async () => screen.getByRole("checkbox").click());
    expect(screen.getByText("On — each new edit picks at random from this list")).toBeTruthy();
    await act(async () => within(row("Service Song")).getByRole("button", { name: "Select" }).click());
    expect(useAppStore.getState().selectedTrack?.id).toBe("service");
    expect(onClose).toHaveBeenCalled();
  });
});

describe("importing a local track", () => {
  it("imports the picked file and saves it with the drop's build-up and outro", async () => {
    const openFile = vi.spyOn(editorPlatform, "openFile").mockResolvedValue("/home/op/Music/Big Drop.wav");
    fakeBackend.answer("import_music_file", { path: `${FAKE_APP_DATA}/music/Big Drop.wav`, filename: "Big Drop.wav", duration: 90 });
    open();
    await act(async () => screen.getByRole("button", { name: /Import Track/ }).click());
    await act(async () => screen.getByRole("button", { name: /Choose an audio file/ }).click());
    expect(openFile).toHaveBeenCalledWith("Select Music File", "Audio", ["mp3", "m4a", "wav", "aac"]);
    expect(fakeBackend.callsOf("import_music_file")).toEqual([{ sourcePath: "/home/op/Music/Big Drop.wav" }]);
    const name = screen.getByRole("textbox") as HTMLInputElement;
    expect(name.value).toBe("Big Drop");
    // Typing in the name never reaches the list's keys.
    await act(async () => { fireEvent.keyDown(name, { key: "Enter" }); fireEvent.keyDown(name, { key: " ", code: "Space" }); });
    expect(onClose).not.toHaveBeenCalled();
    expect((screen.getByRole("button", { name: "Set the drop first" }) as HTMLButtonElement).disabled).toBe(true);
    const player = document.querySelector("audio") as HTMLAudioElement;
    media(player).currentTime = 40;
    fireEvent.timeUpdate(player);
    await act(async () => screen.getByRole("button", { name: "Set Drop at 0:40" }).click());
    await act(async () => screen.getByRole("button", { name: "Save & Use" }).click());
    const saved = useAppStore.getState().selectedTrack!;
    expect(saved).toMatchObject({
      name: "Big Drop", file_url: `${FAKE_APP_DATA}/music/Big Drop.wav`, duration: 90,
      intro_end: 0, buildup_start: 25, drop_time: 40, outro_start: 70,
    });
    expect(saved.id).toMatch(/^local_\d+$/);
    expect(useAppStore.getState().localMusicTracks.at(-1)).toEqual(saved);
    expect(onClose).toHaveBeenCalledTimes(1);
  });

  it("in a browser without Sorvane's window offers no import, and says why", async () => {
    fakeFileDialog.available = false;
    try {
      await act(async () => open());
      const tile = screen.getByRole("button", { name: /Import Track/ }) as HTMLButtonElement;
      expect(tile.disabled).toBe(true);
      expect(screen.getByText("Music files can be imported in Sorvane's own window only. In this browser, pick a track from the list."))
        .toBeTruthy();
      await act(async () => tile.click());
      expect(screen.queryByRole("dialog", { name: "Import Track" })).toBeNull();
    } finally {
      fakeFileDialog.available = true;
    }
  });

  it("names the import and what it takes on lines of their own", () => {
    open();
    const tile = screen.getByRole("button", { name: /Import Track/ });
    expect([...tile.querySelectorAll("strong, small")].map((line) => line.textContent))
      .toEqual(["Import Track", "Add a local MP3/M4A file"]);
    expect(tile.textContent).toBe("Import TrackAdd a local MP3/M4A file");
  });

  it("stays at the file button when the import fails or the dialog is cancelled", async () => {
    vi.spyOn(console, "error").mockImplementation(() => {});
    const openFile = vi.spyOn(editorPlatform, "openFile").mockResolvedValueOnce(null).mockResolvedValueOnce("/x/a.mp3");
    fakeBackend.fail("import_music_file", "Unsupported audio file");
    open();
    await act(async () => screen.getByRole("button", { name: /Import Track/ }).click());
    await act(async () => screen.getByRole("button", { name: /Choose an audio file/ }).click());
    expect(fakeBackend.callsOf("import_music_file")).toEqual([]);
    await act(async () => screen.getByRole("button", { name: /Choose an audio file/ }).click());
    expect(openFile).toHaveBeenCalledTimes(2);
    expect(console.error).toHaveBeenCalledWith("Failed to import music file:", "Unsupported audio file");
    expect(screen.getByRole("button", { name: /Choose an audio file/ })).toHaveProperty("disabled", false);
  });
});
