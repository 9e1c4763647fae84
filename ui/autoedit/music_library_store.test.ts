import { afterEach, describe, expect, it, vi } from "vitest";
import { useAppStore } from "../core/app_store";
import { authStore } from "../core/auth_store";
import type { Customer, ImportedMusicFile, MusicTrack } from "../core/backend_records";
import { fakeBackend } from "../core/testing/fake_backend";
import type { ImportedClip } from "../workflow/imported_clip";
import {
  LOCAL_MUSIC_TRACKS_KEY, localTrackFromFile, mergeScannedFiles, PREFERRED_TRACK_ID_KEY, RANDOM_MUSIC_MODE_KEY,
} from "./local_music_tracks";
import { initialMusicLibrary } from "./music_library_store";

const app = () => useAppStore.getState();
afterEach(() => {
  vi.restoreAllMocks();
});
const file = (filename: string, duration = 120, folder = "/data/music"): ImportedMusicFile =>
  ({ path: `${folder}/${filename}`, filename, duration });
const track = (id: string, more: Partial<MusicTrack> = {}): MusicTrack => ({
  id, name: id, file_url: `/data/music/${id}.mp3`, duration: 120, intro_end: 6, buildup_start: 6, drop_time: 14.4,
  outro_start: 102, ...more,
});
const storedLocal = (): MusicTrack[] => JSON.parse(localStorage.getItem(LOCAL_MUSIC_TRACKS_KEY) ?? "null");
const customer = (id: string): Customer => ({ id, name: id, email: "", jump_date: "", qr_code: "", video_status: "" });

describe("local tracks from the music folder", () => {
  it.each([
    ["My Song.mp3", 180, { id: "local_My_Song_mp3", name: "My Song", intro_end: 8, buildup_start: 8, drop_time: 20, outro_start: 160 }],
    ["short.wav", 60, { id: "local_short_wav", name: "short", intro_end: 3, buildup_start: 3, drop_time: 7.2, outro_start: 51 }],
    ["v1.2.final.m4a", 100, { id: "local_v1_2_final_m4a", name: "v1.2.final", intro_end: 5, drop_time: 12, outro_start: 85 }],
    ["Ünïcode – mix.aac", 400, { id: "local__n_code___mix_aac", name: "Ünïcode – mix", drop_time: 20, outro_start: 380 }],
  ])("%s of %i s", (filename, duration, expected) => {
    const near = Object.fromEntries(Object.entries(expected).map(([key, value]) =>
      [key, typeof value === "number" ? expect.closeTo(value, 9) : value]));
    expect(localTrackFromFile(file(filename, duration), new Set()))
      .toMatchObject({ ...near, file_url: `/data/music/${filename}`, duration });
  });

  it("names that sanitize alike get ids of their own; a known path is not added again", () => {
    const known = [localTrackFromFile(file("My Song.mp3"), new Set())];
    const merged = mergeScannedFiles(known, [
      file("My Song.mp3"), file("My_Song.mp3"), file("My-Song.mp3"), file("My_Song_mp3"),
    ]);
    expect(merged.map((t) => [t.id, t.file_url])).toEqual([
      ["local_My_Song_mp3", "/data/music/My Song.mp3"],
      ["local_My_Song_mp3_2", "/data/music/My_Song.mp3"],
      ["local_My_Song_mp3_3", "/data/music/My-Song.mp3"],
      ["local_My_Song_mp3_4", "/data/music/My_Song_mp3"],
    ]);
  });
});

describe("loading the library", () => {
  it("lists the service tracks, then the known and the newly scanned local tracks, and stores the local list", async () => {
    authStore.setState({ authToken: "tok-9" });
    fakeBackend.musicTracks = [track("svc1", { file_url: "https://cdn/svc1.mp3" })];
    const known = track("local_old_mp3", { file_url: "/data/music/old.mp3", drop_time: 33 });
    useAppStore.setState({ localMusicTracks: [known] });
    fakeBackend.answer("scan_local_music", [file("old.mp3"), file("new one.mp3", 60)]);

    await app().loadMusicTracks();
    expect(app().musicTracks.map((t) => t.id)).toEqual(["svc1", "local_old_mp3", "local_new_one_mp3"]);
    expect(app().localMusicTracks[0]).toBe(known);
    expect(storedLocal().map((t) => t.id)).toEqual(["local_old_mp3", "local_new_one_mp3"]);
    expect(fakeBackend.calls.find((c) => c.command === "fetch_music_tracks")?.args).toEqual({ authToken: "tok-9" });
  });

  it("a failing service leaves the local tracks; a failing scan keeps the known ones", async () => {
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    const known = track("local_a_mp3");
    useAppStore.setState({ localMusicTracks: [known] });
    fakeBackend.fail("fetch_music_tracks", "Network error: connection refused");
    fakeBackend.fail("scan_local_music", "Permission denied");

    await app().loadMusicTracks();
    expect(app().musicTracks).toEqual([known]);
    expect(warn).toHaveBeenCalledWith("Failed to scan local music:", "Permission denied");
    expect(localStorage.getItem(LOCAL_MUSIC_TRACKS_KEY)).toBeNull();
  });
});

describe("stored state read at start", () => {
  it.each([
    ["nothing stored", {}, [], false],
    ["a stored list and random mode", { [LOCAL_MUSIC_TRACKS_KEY]: JSON.stringify([track("local_a")]), [RANDOM_MUSIC_MODE_KEY]: "true" }, ["local_a"], true],
    ["unreadable JSON", { [LOCAL_MUSIC_TRACKS_KEY]: "[{", [RANDOM_MUSIC_MODE_KEY]: "yes" }, [], false],
    ["not a list", { [LOCAL_MUSIC_TRACKS_KEY]: "{\"id\":\"x\"}" }, [], false],
    ["entries that are no tracks", { [LOCAL_MUSIC_TRACKS_KEY]: JSON.stringify([7, null, track("local_b")]) }, ["local_b"], false],
  ])("%s", (_name, stored: Record<string, string>, ids, random) => {
    for (const [key, value] of Object.entries(stored)) localStorage.setItem(key, value);
    const library = initialMusicLibrary();
    expect(library.localMusicTracks.map((t) => t.id)).toEqual(ids);
    expect(library.randomMusicMode).toBe(random);
    expect(library.musicTracks).toEqual([]);
  });
});

describe("editing the library", () => {
  it("adding replaces a track of the same id, or an earlier import of the same file", () => {
    const service = track("svc1", { file_url: "https://cdn/svc1.mp3" });
    const first = track("local_100", { file_url: "/data/music/song.mp3" });
    useAppStore.setState({ musicTracks: [service, first], localMusicTracks: [first] });

    const again = track("local_200", { file_url: "/data/music/song.mp3", drop_time: 30 });
    app().addLocalTrack(again);
    app().addLocalTrack(track("local_300", { file_url: "/data/music/other.mp3" }));
    app().addLocalTrack({ ...again, name: "renamed" });

    expect(app().localMusicTracks.map((t) => [t.id, t.name])).toEqual([["local_300", "local_300"], ["local_200", "renamed"]]);
    expect(app().musicTracks.map((t) => t.id)).toEqual(["svc1", "local_300", "local_200"]);
    expect(storedLocal()).toEqual(app().localMusicTracks);
  });

  it("removing leaves the selection alone", () => {
    const local = track("local_a");
    useAppStore.setState({ musicTracks: [track("svc1"), local], localMusicTracks: [local], selectedTrack: local });
    app().removeLocalTrack("local_a");
    expect(app().musicTracks.map((t) => t.id)).toEqual(["svc1"]);
    expect(storedLocal()).toEqual([]);
    expect(app().selectedTrack).toBe(local);
  });

  it("selecting remembers the preferred track and clears the alignment; none forgets it", () => {
    useAppStore.setState({ musicSync: { drop: 1 }, autoEditSummary: { clips: 2 } });
    app().selectTrack(track("svc1"));
    expect(localStorage.getItem(PREFERRED_TRACK_ID_KEY)).toBe("svc1");
    expect([app().selectedTrack?.id, app().musicSync, app().autoEditSummary]).toEqual(["svc1", null, null]);
    app().selectTrack(null);
    expect(localStorage.getItem(PREFERRED_TRACK_ID_KEY)).toBeNull();
    expect(app().selectedTrack).toBeNull();
  });

  it("random mode is stored as text", () => {
    app().setRandomMusicMode(true);
    expect([localStorage.getItem(RANDOM_MUSIC_MODE_KEY), app().randomMusicMode]).toEqual(["true", true]);
    app().setRandomMusicMode(false);
    expect([localStorage.getItem(RANDOM_MUSIC_MODE_KEY), app().randomMusicMode]).toEqual(["false", false]);
  });

  it("a storage failure still changes the choice", () => {
    vi.spyOn(Storage.prototype, "setItem").mockImplementation(() => {
      throw new Error("QuotaExceededError");
    });
    app().selectTrack(track("svc1"));
    app().setRandomMusicMode(true);
    expect([app().selectedTrack?.id, app().randomMusicMode]).toEqual(["svc1", true]);
  });
});

describe("moving a local track's drop", () => {
  const jump: ImportedClip = { path: "/jump.mp4", video_type: "skydive", customer: customer("c1") };
  const setUp = (selected: MusicTrack | null, clips: ImportedClip[], customerId: string | null = null) => {
    const autoEdit = vi.fn();
    const local = track("local_a");
    useAppStore.setState({
      musicTracks: [track("svc1"), local], localMusicTracks: [local], selectedTrack: selected,
      importedVideos: clips, selectedCustomerId: customerId, autoEditSummary: { clips: 4 }, autoEdit,
    });
    vi.spyOn(console, "log").mockImplementation(() => {});
    return autoEdit;
  };

  it("on the selected track: replaces it everywhere, clears the summary and re-cuts", () => {
    const autoEdit = setUp(track("local_a"), [jump], "c1");
    const moved = track("local_a", { drop_time: 42 });
    app().updateLocalTrack(moved);
    expect([app().musicTracks[1], app().localMusicTracks[0], app().selectedTrack]).toEqual([moved, moved, moved]);
    expect(storedLocal()).toEqual([moved]);
    expect(app().autoEditSummary).toBeNull();
    expect(autoEdit).toHaveBeenCalledWith({ customerId: "c1", reason: "trackDropTime" });
    expect(vi.mocked(console.log).mock.calls.map(([line]) => line)).toEqual([
      "[updateLocalTrack] drop_time=42.0, isSelected=true",
      "[updateLocalTrack] Directly calling autoEdit({customerId: c1}) after drop_time change",
    ]);
  });

  it.each([
    ["not selected", null, [jump], 0, { clips: 4 }],
    ["selected, but no jump clip in scope", track("local_a"), [{ path: "/i.mp4", video_type: "interview" }], 0, null],
  ] as const)("%s: re-cuts %i times", (_name, selected, clips, runs, summary) => {
    const autoEdit = setUp(selected, [...clips]);
    app().updateLocalTrack(track("local_a", { drop_time: 42 }));
    expect(app().localMusicTracks[0].drop_time).toBe(42);
    expect(autoEdit).toHaveBeenCalledTimes(runs);
    expect(app().autoEditSummary).toEqual(summary);
  });
});
