// queueRender against the fake core: the items it builds from the store,
// its refusals, the branding and music timing, and what it leaves of the
// import.
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { recordManualEditStamp } from "../autoedit/manual_edit_stamps";
import { clip, customer, TRACK } from "../autoedit/testing/edit_fixtures";
import { useAppStore, type AppState } from "../core/app_store";
import { authStore, type DropzoneSettings } from "../core/auth_store";
import type { Customer, VideoInfo } from "../core/backend_records";
import { deferred, FAKE_APP_DATA, fakeBackend } from "../core/testing/fake_backend";
import type { ImportedClip } from "../workflow/imported_clip";
import { NO_CLIPS_FOR_CUSTOMER, severalCustomersText, stillCopyingText } from "./queue_scope";
import { RUNNER_WAKE_MS } from "./queue_render";

const app = () => useAppStore.getState();
const NOW = 1_765_000_000_000;
const INTRO_URL = "https://cdn.dz.test/intro.mp4";
const INTRO_FILE = `${FAKE_APP_DATA}/intros/intro_00112233445566aa.mp4`;

const named = (id: string, name: string, email = ""): Customer => ({ ...customer(id), name, email });
const jumpOf = (who: Customer): ImportedClip[] => [
  clip(`${who.id}-A`, { customer: who, video_type: "interview", duration: 20, trim_in: 2, trim_out: 12, order: 0 }),
  clip(`${who.id}-J`, { customer: who, video_type: "skydive", duration: 120, trim_in: 10, trim_out: 70, order: 1 }),
];
const videoInfo = (path: string, duration = 60): VideoInfo => ({
  id: path, path, filename: path.slice(path.lastIndexOf("/") + 1), duration, width: 1920, height: 1080, fps: 30,
  created_at: "2026-06-01T10:00:00", qr_code: null, customer_id: null, customer_name: null,
});
const load = (more: Partial<AppState>) => useAppStore.setState(more);
const signIn = (dropzone: DropzoneSettings = {}) =>
  authStore.setState({ user: { email: "op@dz.test", dropzone_id: 1, dropzone }, authToken: "tok", isAuthenticated: true });
const only = () => {
  expect(app().renderQueue).toHaveLength(1);
  return app().renderQueue[0];
};
const clipNames = (clips: { filename?: string; trim_in: number; trim_out: number }[]) =>
  clips.map((c) => `${c.filename?.replace(".mp4", "")} ${c.trim_in}-${c.trim_out}`);

beforeEach(() => {
  vi.spyOn(Date, "now").mockReturnValue(NOW);
  vi.spyOn(Math, "random").mockReturnValue(0.5);
  for (const channel of ["log", "warn"] as const) vi.spyOn(console, channel).mockImplementation(() => {});
});
afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
});

describe("refusals leave the queue and the import as they were", () => {
  it.each([
    ["a customer with no clip of theirs", () => load({ importedVideos: jumpOf(named("c1", "Ann")) }), { customerId: "c9" },
      NO_CLIPS_FOR_CUSTOMER, true],
    ["a clip still being copied, beside safe ones",
      () => load({ importedVideos: [clip("safe", { original_path: "/card/safe.mp4", safe_copy_verified: true }),
        clip("busy", { original_path: "/card/busy.mp4", safe_copy_verified: false, order: 1 })] }), {},
      stillCopyingText("busy.mp4"), true],
    ["nothing included and nothing open in the editor", () => load({ importedVideos: [clip("x", { included: false })] }), {},
      "No clips to render", false],
    ["two customers' clips with none selected",
      () => load({ importedVideos: [...jumpOf(named("c1", "Ann")), ...jumpOf(named("c2", "Bo"))] }), {},
      severalCustomersText(2), true],
  ])("%s", async (_name, arrange, options, text, toast) => {
    arrange();
    const clips = app().importedVideos;
    await app().queueRender(options);
    expect(app().renderQueue).toEqual([]);
    expect(app().error).toBe(text);
    expect(app().notifications.map((n) => [n.type, n.message])).toEqual(toast ? [["error", text]] : []);
    expect(app().importedVideos).toBe(clips);
    expect(app().isQueueingRender).toBe(false);
  });
});

describe("the item", () => {
  it("a single customer's import: the clips in edit order, the photos, the job on the service, the runner woken", async () => {
    vi.useFakeTimers({ toFake: ["setTimeout"] });
    signIn();
    const ann = named("c1", "Ann Öberg-Ray", "ann@dz.test");
    const startNextRender = vi.fn();
    load({
      importedVideos: [...jumpOf(ann).reverse(), clip("cut", { customer: ann, included: false, order: 2 }),
        clip("copying-but-left-out", { customer: ann, included: false, original_path: "/card/x.mp4" })],
      importedPhotos: ["/p/1.jpg", "/p/2.jpg"], importedPhotoSelection: ["/p/2.jpg", "/p/gone.jpg"],
      selectedTrack: TRACK, importSource: "GoPro HERO12", startNextRender,
      musicSync: { music_start_offset: 30, fade_out_at: 60, drop_lands_at: 15, total_duration: 70 },
      renderExtrasByCustomer: { c1: { vertical: false, stills: true } },
    });
    await app().queueRender();
    const item = only();
    expect(item).toMatchObject({
      id: "render_1765000000000_i", status: "Queued", progress: 0, customer: ann, filming_mode: "handcam",
      output_path: `${FAKE_APP_DATA}/renders/Ann__berg_Ray_1765000000000_i.mp4`, import_source: "GoPro HERO12",
      imported_photos: ["/p/1.jpg", "/p/2.jpg"], selected_photos: ["/p/2.jpg"],
      social_enabled: false, stills_enabled: true, duck_intro: false, replay_clip_index: -1,
      music_track: TRACK, music_start_offset: 30, music_fade_out_at: 60,
    });
    expect(item.source_clips.map((c) => [c.filename, c.order])).toEqual([["c1-A.mp4", 0], ["c1-J.mp4", 1]]);
    expect(item.clips).toEqual(item.source_clips);
    expect(item.clip_transitions).toEqual([{ kind: "cut", duration_secs: 0 }, { kind: "cut", duration_secs: 0 }]);
    expect(fakeBackend.callsOf("create_render_job")).toEqual([{
      authToken: "tok",
      data: {
        customer_id: "c1", clips_data: item.source_clips, output_path: item.output_path,
        music_data: { selected_track_id: "t1", music_start_offset: 30, fade_out_at: 60 },
      },
    }]);
    // The import is done with.
    expect(app()).toMatchObject({ importedVideos: [], importedPhotos: [], view: "import", selectedTrack: null, musicSync: null });
    expect(startNextRender).not.toHaveBeenCalled();
    vi.advanceTimersByTime(RUNNER_WAKE_MS);
    expect(startNextRender).toHaveBeenCalledOnce();
  });

  it("a clip with no trims renders whole, or 60 s when its length is unknown", async () => {
    load({ importedVideos: [clip("a", { duration: 42 }), clip("b", { order: 1 })] });
    await app().queueRender();
    expect(clipNames(only().clips)).toEqual(["a 0-42", "b 0-60"]);
  });

  it("the clip open in the editor renders with the editor's live trims", async () => {
    load({
      importedVideos: [clip("a", { trim_in: 1, trim_out: 5, exit_time: 2, duration: 30 })],
      video: videoInfo("/cards/a.mp4", 30), markers: { trim_in: 3, trim_out: 9 },
    });
    await app().queueRender();
    expect(only().clips[0]).toMatchObject({ trim_in: 3, trim_out: 9, exit_time: 2 });
  });

  it("an edit with no included clip falls back to the clip open in the editor", async () => {
    load({
      importedVideos: [clip("a", { included: false, camera_source: "outside", face_score: 0.8, detected_exit_time: 5 })],
      video: videoInfo("/cards/a.mp4", 45), videoType: "skydive", markers: { trim_in: 4, trim_out: 40 },
    });
    await app().queueRender();
    expect(only().source_clips).toEqual([{
      path: "/cards/a.mp4", filename: "a.mp4", created_at: "2026-06-01T10:00:00", trim_in: 4, trim_out: 40,
      duration: 45, video_type: "skydive", included: true, order: 0, original_path: "/cards/a.mp4",
      camera_source: "outside", face_score: 0.8,
    }]);
  });

  it("a customer without a name gives an output file named Unknown", async () => {
    load({ importedVideos: jumpOf(named("c1", "")) });
    await app().queueRender({ customerId: "c1", keepImportState: true });
    expect(only().output_path).toBe(`${FAKE_APP_DATA}/renders/Unknown_1765000000000_i.mp4`);
  });
});

describe("dropzone branding", () => {
  const sync = { music_start_offset: 20, fade_out_at: 50, drop_lands_at: 25, total_duration: 70 };

  it("an intro of 6 s moves the music 6 s on: offset 20 → 14, fade-out 50 → 56", async () => {
    signIn({ intro_video_url: INTRO_URL });
    fakeBackend.answer("get_video_metadata", (args: { path: string }) => videoInfo(args.path, 6));
    load({ importedVideos: jumpOf(named("c1", "Ann")), selectedTrack: TRACK, musicSync: sync });
    await app().queueRender();
    const item = only();
    expect(item.clips[0]).toEqual({
      path: INTRO_FILE, filename: "dz_intro", trim_in: 0, trim_out: 6, duration: 6, video_type: "intro", included: true, order: -1,
    });
    expect(item.source_clips).toHaveLength(2);
    expect(item).toMatchObject({ music_start_offset: 14, music_fade_out_at: 56 });
    expect(console.log).toHaveBeenCalledWith("[queueRender] Prepended DZ intro (6.0s); music_start_offset 20.0 → 14.0");
  });

  it("an intro whose length reads 0 is left out without a warning", async () => {
    signIn({ intro_video_url: INTRO_URL });
    fakeBackend.answer("get_video_metadata", (args: { path: string }) => videoInfo(args.path, 0));
    load({ importedVideos: jumpOf(named("c1", "Ann")), selectedTrack: TRACK, musicSync: sync });
    await app().queueRender();
    expect(only().clips.map((c) => c.video_type)).toEqual(["interview", "skydive"]);
    expect(only().music_start_offset).toBe(20);
    expect(console.warn).not.toHaveBeenCalled();
  });

  it("failed downloads of logo, intro and outro only leave them out", async () => {
    signIn({ intro_video_url: INTRO_URL, outro_video_url: "https://cdn.dz.test/outro.mp4" });
    fakeBackend.fail("download_dz_intro", "Intro download failed with status: 404 Not Found");
    fakeBackend.fail("download_dz_logo", "Failed to download logo: timeout");
    const who = { ...named("c1", "Ann"), dropzone_logo_url: "https://cdn.dz.test/logo.png" };
    load({ importedVideos: jumpOf(who) });
    await app().queueRender();
    const item = only();
    expect(item.logo_path).toBeUndefined();
    expect(item.clips.map((c) => c.video_type)).toEqual(["interview", "skydive", "outro"]);
    expect(item.clips[2]).toMatchObject({ filename: "dz_outro", order: 2 });
    expect(console.warn).toHaveBeenCalledWith("[queueRender] Failed to fetch DZ intro, rendering without it:",
      "Intro download failed with status: 404 Not Found");
  });
});

describe("combi jumps", () => {
  const ann = named("c1", "Ann");
  const combiClips = [
    clip("I", { customer: ann, video_type: "interview", trim_in: 0, trim_out: 8, order: 0 }),
    clip("H", { customer: ann, video_type: "skydive", camera_source: "handcam", trim_in: 10, trim_out: 70, order: 1 }),
    clip("O", { customer: ann, video_type: "skydive", camera_source: "outside", trim_in: 5, trim_out: 65, order: 2 }),
  ];
  const slices = [
    { source: "outside", path: "/cards/O.mp4", trim_in: 5, trim_out: 18 },
    { source: "handcam", path: "/cards/H.mp4", trim_in: 10, trim_out: 15 },
    { source: "outside", path: "/cards/O.mp4", trim_in: 18, trim_out: 23 },
  ];
  const combi = (more: Partial<AppState> = {}) => load({
    importedVideos: combiClips, filmingModeByCustomer: { c1: "combi" },
    autoEditSummaryByCustomer: { c1: { summary: { intercut_slices: slices, pre_exit_duration: 0 }, musicSync: null } },
    ...more,
  });

  it.each([
    ["the cut as the automatic edit left it: slices", true, ["I 0-8", "O 5-18", "H 10-15", "O 18-23"]],
    ["hand edits since: the jump clips one after the other", false, ["I 0-8", "H 10-70", "O 5-65"]],
  ])("%s", async (_name, stamped, expected) => {
    combi();
    if (stamped) recordManualEditStamp(combiClips, "c1");
    await app().queueRender({ customerId: "c1", keepImportState: true });
    expect(clipNames(only().clips)).toEqual(expected);
    expect(only().clips.map((c) => c.order)).toEqual(expected.map((_, i) => i));
    expect(clipNames(only().source_clips)).toEqual(["I 0-8", "H 10-70", "O 5-65"]);
  });

  it("ducks the intro and takes the music start from the drop plan, never the automatic edit's offset", async () => {
    combi({
      autoEditSummaryByCustomer: {}, selectedTrack: TRACK,
      musicSync: { music_start_offset: -5, fade_out_at: 120, drop_lands_at: 50, total_duration: 128 },
    });
    await app().queueRender({ customerId: "c1", keepImportState: true });
    // Exit at 45 + 5 = 50 s of output, 5 s after the track's drop: the song starts over at 5 s.
    expect(only()).toMatchObject({
      duck_intro: true, filming_mode: "combi", music_start_offset: 0,
      music_paths: [TRACK.file_url, TRACK.file_url], music_switch_secs: [0, 5],
    });
  });
});

describe("edit times become output times", () => {
  it("fades, the replay and song switches of a template move the later moments", async () => {
    signIn({ default_template_preset: "haldvik-combi" });
    const ann = named("c1", "Ann");
    const at = (name: string, video_type: ImportedClip["video_type"], trim_out: number, more: Partial<ImportedClip> = {}) =>
      clip(name, { customer: ann, video_type, trim_in: 0, trim_out, ...more });
    load({
      importedVideos: [
        at("I", "interview", 10, { order: 0 }), at("B", "background", 10, { order: 1 }),
        at("H", "skydive", 40, { order: 2, trim_in: 10, camera_source: "handcam", exit_time: 20 }),
        at("O", "skydive", 30, { order: 3, camera_source: "outside" }), at("C", "canopy", 20, { order: 4 }),
        at("L", "landing_interview", 10, { order: 5 }),
      ],
      filmingModeByCustomer: { c1: "combi" }, selectedTrack: TRACK, autoEditSummary: { pre_exit_duration: 4 },
      musicSync: { music_start_offset: 30, fade_out_at: 100, drop_lands_at: 30, total_duration: 110 },
    });
    await app().queueRender({ customerId: "c1", keepImportState: true });
    // The fade into B starts it 0.75 s early; the replay after H adds 10 s.
    expect(only()).toMatchObject({
      clip_transitions: ["cut", "fade", "cut", "cut", "cut", "fade"].map((kind) =>
        ({ kind, duration_secs: kind === "fade" ? 0.75 : 0 })),
      replay_clip_index: 2, replay_at_secs: 14, replay_slomo_secs: 10, replay_speed: 0.5, slomo_style: 0,
      canopy_start_secs: 89.25, canopy_end_secs: 109.25, ending_style: "fade_black_music_swell",
      music_paths: [TRACK.file_url, TRACK.file_url], music_switch_secs: [0, 59.25],
      music_start_offset: 0, music_fade_out_at: 108.5, duck_intro: true,
    });
  });
});

describe("several customers in one import", () => {
  const ann = named("c1", "Ann");
  const bo = named("c2", "Bo");
  const twoCustomers = (more: Partial<AppState> = {}) => load({
    importedVideos: [...jumpOf(ann), ...jumpOf(bo)], importedPhotos: ["/p/1.jpg"], importHadMultiCustomers: true,
    autoEditSummaryByCustomer: { c1: { summary: {}, musicSync: null }, c2: { summary: {}, musicSync: null } },
    ...more,
  });

  it("queued one after the other: the rest stays, the selection moves on, no photos travel", async () => {
    twoCustomers({ selectedCustomerId: "c1", customer: ann });
    await app().queueRender({ customerId: "c1", keepImportState: true });
    expect(app().importedVideos.map((c) => c.customer?.id)).toEqual(["c2", "c2"]);
    expect(Object.keys(app().autoEditSummaryByCustomer)).toEqual(["c2"]);
    expect(app().selectedCustomerId).toBe("c2");
    await app().queueRender({ customerId: "c2", keepImportState: true });
    expect(app().renderQueue.map((i) => [i.customer?.id, i.source_clips.length, i.imported_photos])).toEqual([
      ["c1", 2, undefined], ["c2", 2, undefined],
    ]);
  });

  it("two cards of two customers: each item takes only its own card's photos, which then leave the import", async () => {
    const onCard = (card: string, clips: ImportedClip[]) => clips.map((c) => ({ ...c, path: `/imports/${card}/${c.filename}` }));
    const photos = ["/imports/A/a1.jpg", "/imports/A/a2.jpg", "/imports/B/b1.jpg"];
    load({
      importedVideos: [...onCard("A", jumpOf(ann)), ...onCard("B", jumpOf(bo))], importedPhotos: photos,
      importedPhotoSelection: ["/imports/A/a2.jpg", "/imports/B/b1.jpg"], importHadMultiCustomers: true,
    });
    await app().queueRender({ customerId: "c1", keepImportState: true });
    expect(app().importedPhotos).toEqual(["/imports/B/b1.jpg"]);
    expect(app().importedPhotoSelection).toEqual(["/imports/B/b1.jpg"]);
    // A card of a third customer arrives after the first was queued: nothing of Ann's is left to take.
    useAppStore.setState((state) => ({
      importedVideos: [...state.importedVideos, ...onCard("C", jumpOf(named("c3", "Cy")))],
      importedPhotos: [...state.importedPhotos, "/imports/C/c1.jpg"],
      importedPhotoSelection: [...state.importedPhotoSelection!, "/imports/C/c1.jpg"],
    }));
    await app().queueRender({ customerId: "c2", keepImportState: true });
    await app().queueRender({ customerId: "c3", keepImportState: true });
    expect(app().renderQueue.map((i) => [i.customer?.id, i.imported_photos, i.selected_photos])).toEqual([
      ["c1", ["/imports/A/a1.jpg", "/imports/A/a2.jpg"], ["/imports/A/a2.jpg"]],
      ["c2", ["/imports/B/b1.jpg"], ["/imports/B/b1.jpg"]],
      ["c3", ["/imports/C/c1.jpg"], ["/imports/C/c1.jpg"]],
    ]);
    expect(app().importedPhotos).toEqual([]);
  });

  it("queued while the operator is on another screen, the next customer is selected without opening the editor", async () => {
    const loadVideo = vi.fn(async () => {});
    twoCustomers({ selectedCustomerId: "c1", customer: ann, view: "queue", loadVideo });
    await app().queueRender({ customerId: "c1", keepImportState: true });
    expect(app()).toMatchObject({ selectedCustomerId: "c2", view: "queue" });
    expect(loadVideo).not.toHaveBeenCalled();
    useAppStore.setState({ renderQueue: [] });
    twoCustomers({ selectedCustomerId: "c1", customer: ann, view: "edit", loadVideo });
    await app().queueRender({ customerId: "c1", keepImportState: true });
    expect(loadVideo).toHaveBeenCalledTimes(1);
  });

  it("without a customer named, the selected customer's clips alone are queued and the others stay", async () => {
    twoCustomers({ selectedCustomerId: "c2" });
    await app().queueRender();
    expect(only().customer).toEqual(bo);
    expect(only().source_clips.map((c) => c.filename)).toEqual(["c2-A.mp4", "c2-J.mp4"]);
    expect(app().importedVideos.map((c) => c.customer?.id)).toEqual(["c1", "c1"]);
    expect(Object.keys(app().autoEditSummaryByCustomer)).toEqual(["c1"]);
  });
});

describe("one queueing at a time", () => {
  it("a second call while the first waits for branding does nothing", async () => {
    const logo = deferred<string>();
    fakeBackend.answer("download_dz_logo", () => logo.promise);
    load({ importedVideos: jumpOf({ ...named("c1", "Ann"), dropzone_logo_url: "https://cdn.dz.test/logo.png" }) });
    const first = app().queueRender();
    await vi.waitFor(() => expect(fakeBackend.callsOf("download_dz_logo")).toHaveLength(1));
    expect(app().isQueueingRender).toBe(true);
    await app().queueRender();
    logo.resolve(`${FAKE_APP_DATA}/logos/dz_logo.png`);
    await first;
    expect(only().logo_path).toBe(`${FAKE_APP_DATA}/logos/dz_logo.png`);
    expect(fakeBackend.callsOf("download_dz_logo")).toHaveLength(1);
    expect(app().isQueueingRender).toBe(false);
  });
});

describe("automatic delivery", () => {
  it.each([
    ["a detected jump and a valid address", "ann@dz.test", true],
    ["no valid address", "ann@dz", undefined],
  ])("%s: auto_send = %s", async (_name, email, armed) => {
    const who = named("c1", "Ann", email);
    load({ importedVideos: [clip("J", { customer: who, video_type: "skydive", detected_exit_time: 12, trim_in: 0, trim_out: 30 })] });
    await app().queueRender({ autoSend: true });
    expect(only().auto_send).toBe(armed);
  });
});

describe("the music sync of the rendered cut", () => {
  // The automatic cut: interview 2–12, jump 10–70 with its exit at 15 s: 70 s, exit at 15 s of the cut.
  const autoSync = { music_start_offset: 30, fade_out_at: 57, drop_lands_at: 15, total_duration: 70 };
  const withJump = (trims: Partial<ImportedClip>) => {
    const [talk, jump] = jumpOf(named("c1", "Ann"));
    return [talk, { ...jump, exit_time: 15, ...trims }];
  };
  it.each([
    ["the automatic cut keeps its sync", {}, { music_start_offset: 30, music_fade_out_at: 57 }],
    // IN moved 10 → 13 by hand: exit at 10 + 2 s, cut 67 s; the drop (45 s of the track) lands on it, and
    // the fade starts 3 s before the closing clip (the jump, 57 s) as the automatic edit's rule has it.
    ["IN moved by hand moves the drop onto the exit", { trim_in: 13 }, { music_start_offset: 33, music_fade_out_at: 7 }],
    // OUT set just after IN: the cut plays no exit, so the music starts from its beginning.
    ["a cut that plays no exit has no sync", { trim_in: 20, trim_out: 20.1 }, { music_start_offset: undefined, music_fade_out_at: undefined }],
  ])("%s", async (_name, trims, expected) => {
    load({ importedVideos: withJump(trims), selectedTrack: TRACK, musicSync: autoSync });
    await app().queueRender();
    expect({ music_start_offset: only().music_start_offset, music_fade_out_at: only().music_fade_out_at }).toEqual(expected);
  });
});
