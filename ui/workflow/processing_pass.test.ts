import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { setFaceAnalyzer } from "../autoedit/clip_face";
import { clearManualEditStamps, recordManualEditStamp } from "../autoedit/manual_edit_stamps";
import { useAppStore, type AppState } from "../core/app_store";
import { authStore } from "../core/auth_store";
import type { MusicTrack } from "../core/backend_records";
import { deferred, FAKE_APP_DATA, fakeBackend } from "../core/testing/fake_backend";
import type { FilmingMode, ImportedClip } from "./imported_clip";
import { assignPositionalRoles } from "./pass_roles";
import { AMBIGUOUS_ERROR, OTHER_CUSTOMER_ERROR, UNDER_RESOLVED_ERROR } from "./processing_pass";
import { ANN, BOB, clip, detectedNames, fakeFaceAnalyzer, jumpTelemetry, qrCodes, telemetry, typesOf } from "./testing/pass_fixtures";

const app = () => useAppStore.getState();
const TRACK: MusicTrack = {
  id: "t1", name: "Skyline", file_url: "/music/skyline.mp3", duration: 180, intro_end: 8, buildup_start: 33,
  drop_time: 45, outro_start: 160,
};
const toasts = () => app().notifications.map((toast) => toast.message);
const logLines = () => fakeBackend.callsOf("log_frontend").map((args) => String(args.message));
const byName = (name: string) => app().importedVideos.find((c) => c.filename === `${name}.MP4`);

function setDefaultMode(mode: FilmingMode) {
  authStore.setState({ user: { email: "op@dz.test", dropzone: { default_filming_mode: mode } } });
}

/** An import as a card ingest leaves it, with the auto-edit and session save standing in. */
function importCard(clips: ImportedClip[], state: Partial<AppState> = {}) {
  const autoEdit = vi.fn();
  const saveAppendedCustomerSession = vi.fn(async () => true);
  useAppStore.setState({
    importedVideos: clips.map((c) => ({ import_batch: "batch_1_card", ...c })), importBatchId: "batch_1_card",
    autoEdit, saveAppendedCustomerSession, ...state,
  } as Partial<AppState>);
  return { autoEdit, saveAppendedCustomerSession };
}

beforeEach(() => {
  clearManualEditStamps();
  fakeBackend.customers = [ANN, BOB];
  setFaceAnalyzer(fakeFaceAnalyzer({}).analyzer);
  for (const method of ["log", "info", "warn", "error"] as const) vi.spyOn(console, method).mockImplementation(() => {});
});
afterEach(() => {
  setFaceAnalyzer(undefined);
  vi.useRealTimers();
  vi.restoreAllMocks();
});

describe("roles by position", () => {
  const roles = (count: number, qr: boolean, mode: FilmingMode) =>
    assignPositionalRoles(Array.from({ length: count }, (_, i) => clip("c", `n${i}`)), {
      customer: null, qrCustomerFound: qr, mode, orderBase: 0,
    }).map((c) => c.video_type);

  it.each([
    [3, true, "outside", ["interview", "landing", "interview"]],
    [4, true, "handcam", ["interview", "skydive", "background", "interview"]],
    [2, false, "outside", ["skydive", "landing"]],
    [2, false, "handcam", ["skydive", "background"]],
    [1, true, "outside", ["interview"]],
    [1, false, "outside", ["skydive"]],
  ] as const)("%i clips, QR customer %s, %s mode", (count, qr, mode, expected) => {
    expect(roles(count, qr, mode)).toEqual(expected);
  });

  it.each([
    ["a 45 s landing keeps its last 10 s", { duration: 45 }, [35, 45]],
    ["a landing that already has a trim_in keeps it", { duration: 45, trim_in: 5 }, [5, 45]],
    ["a landing of 8 s is kept whole", { duration: 8 }, [0, 8]],
    ["an unknown length counts as 60 s", { duration: undefined }, [50, 60]],
  ])("%s", (_, fields, [trimIn, trimOut]) => {
    const [, landing] = assignPositionalRoles([clip("c", "a"), clip("c", "b", fields)], {
      customer: null, qrCustomerFound: false, mode: "outside", orderBase: 4,
    });
    expect([landing.video_type, landing.trim_in, landing.trim_out, landing.order]).toEqual(["landing", trimIn, trimOut, 5]);
  });
});

describe("one customer's card", () => {
  const card = () => [
    clip("card", "GX010001", { duration: 9 }),
    clip("card", "GX010002", { duration: 40 }),
    clip("card", "GX010003", { duration: 150 }),
    clip("card", "GX010004", { duration: 45 }),
  ];

  // The jump's opening leaves 80 s of clip, too little for a landing: the last clip becomes the landing.
  it("matches the customer, drops the QR ID shot, finds the jump and ends with the automatic edit", async () => {
    setDefaultMode("outside");
    qrCodes({ GX010001: ANN.qr_code });
    telemetry({ GX010003: jumpTelemetry() });
    const { autoEdit } = importCard(card(), { musicTracks: [TRACK] });

    await app().processAllVideos();

    expect(app().customer?.id).toBe(ANN.id);
    expect(typesOf(app().importedVideos)).toEqual(["GX010002:interview", "GX010003:skydive", "GX010004:landing"]);
    expect(app().importedVideos.every((c) => c.customer?.id === ANN.id)).toBe(true);
    expect(byName("GX010003")).toMatchObject({ exit_time: 20, detection_status: "complete", trim_in: 12 });
    expect(detectedNames()).toEqual(["GX010002", "GX010003", "GX010004"]);
    expect(app().selectedTrack?.id).toBe("t1");
    expect(autoEdit).toHaveBeenCalledWith({ reason: "passEnd" });
    expect([app().isProcessing, app().processingStatus]).toEqual([false, ""]);
  });

  it("keeps the QR ID shot when its code matched no customer", async () => {
    qrCodes({ GX010001: "SORVANE:nobody" });
    importCard(card());
    await app().processAllVideos();
    expect(byName("GX010001")?.customer_error).toBe("Customer not found");
    expect(app().importedVideos).toHaveLength(4);
    expect(app().customer).toBeNull();
  });

  it.each([
    ["clips of 30 s or more are the plausible jumps", [10, 40, 30, 29], ["n1", "n2"]],
    ["no clip reaches 30 s: every clip is analysed", [10, 20, 29], ["n0", "n1", "n2"]],
  ])("%s", async (_, lengths, analysed) => {
    importCard(lengths.map((duration, i) => clip("card", `n${i}`, { duration })));
    await app().processAllVideos();
    expect(detectedNames()).toEqual(analysed);
  });

  it("goes on without a result for a clip whose detection fails", async () => {
    fakeBackend.fail("detect_skydive_moments", "Failed to read telemetry");
    importCard(card().slice(1));
    await app().processAllVideos();
    expect(app().importedVideos.map((c) => c.detection_status)).toEqual(["failed", "failed", "failed"]);
  });

  it("quarantines a clip whose length cannot be read", async () => {
    fakeBackend.fail("get_video_metadata", "Failed to read video metadata: moov atom not found");
    importCard([clip("card", "GX010009", { duration: undefined })]);
    await app().processAllVideos({ clipPaths: ["/data/imports/card/GX010009.MP4"] });
    expect(byName("GX010009")).toMatchObject({ included: false, needs_review: true });
    expect(logLines()).toContain("unreadable clip quarantined: GX010009.MP4 (no duration — truncated or corrupt file)");
  });
});

describe("camera classification", () => {
  const steady = { freefall_gyro_avg: 0.3, freefall_accel_floor: 5 };
  it.each([
    ["a gyro of exactly 1.25", "outside", { freefall_gyro_avg: 1.25 }, {}, "handcam"],
    ["a floor of 9", "outside", { freefall_gyro_avg: 0.2, freefall_accel_floor: 9 }, {}, "handcam"],
    ["the drogue's jolt", "outside", { freefall_drogue_impulse: true }, {}, "handcam"],
    ["1.24 with a floor of 8.9 and no drogue", "outside", { freefall_gyro_avg: 1.24, freefall_accel_floor: 8.9 }, {}, "outside"],
    ["a mode the operator chose", "outside", { freefall_gyro_avg: 2 }, { filmingModeByCustomer: { [ANN.id]: "outside" as const } }, "outside"],
    ["a steady freefall under a handcam default", "handcam", steady, {}, "outside"],
    ["a steady freefall with the drogue's jolt", "handcam", { ...steady, freefall_drogue_impulse: true }, {}, "handcam"],
    ["a freefall that neither steadies nor spins", "handcam", { freefall_gyro_avg: 0.6, freefall_accel_floor: 4 }, {}, "handcam"],
    ["a steady gyro without a measured floor", "handcam", { freefall_gyro_avg: 0.3, freefall_accel_floor: null }, {}, "handcam"],
    ["a steady freefall the operator called handcam", "handcam", steady, { filmingModeByCustomer: { [ANN.id]: "handcam" as const } }, "handcam"],
  ] as const)("%s (default %s)", async (_, defaultMode, result, state, mode) => {
    setDefaultMode(defaultMode);
    qrCodes({ GX010001: ANN.qr_code });
    telemetry({ GX010002: jumpTelemetry(result) });
    importCard([clip("card", "GX010001", { duration: 40 }), clip("card", "GX010002", { duration: 150 })], state);
    await app().processAllVideos();
    expect(app().filmingModeByCustomer[ANN.id] ?? defaultMode).toBe(mode);
    expect(logLines().some((line) => line.startsWith("classifier GX010002.MP4: "))).toBe(true);
  });
});

describe("QR evidence across the card", () => {
  const twoCodes = () => [
    clip("card", "GX010001", { duration: 40, created_at: "2026-06-01T10:00:00" }),
    clip("card", "GX010002", { duration: 150, created_at: "2026-06-01T10:05:00" }),
    clip("card", "GX010003", { duration: 40, created_at: "2026-06-01T12:00:00" }),
    clip("card", "GX010004", { duration: 150, created_at: "2026-06-01T12:05:00" }),
  ];

  it("two codes read and only one matched: toast, and no clip gets a role or detection", async () => {
    qrCodes({ GX010001: ANN.qr_code, GX010003: "SORVANE:unknown" });
    importCard(twoCodes());
    await app().processAllVideos();
    expect(toasts()).toEqual([
      "2 customer QR codes read but only 1 matched — check you're online and the customers exist for today; use Move to… to assign manually.",
    ]);
    expect(byName("GX010001")).toMatchObject({ customer_error: UNDER_RESOLVED_ERROR });
    expect(byName("GX010001")?.customer).toBeUndefined();
    expect(app().importedVideos.map((c) => c.video_type)).toEqual([undefined, undefined, undefined, undefined]);
    expect(detectedNames()).toEqual([]);
    expect(app().isProcessing).toBe(false);
  });

  it("two customers in a pass that may not split: toast, and no QR customer", async () => {
    qrCodes({ GX010001: ANN.qr_code, GX010003: BOB.qr_code });
    importCard(twoCodes());
    await app().processAllVideos({ batchId: "batch_1_card", photoPaths: [] });
    expect(toasts()).toEqual(["Multiple customer QR codes found (Ann, Bob). Pick the customer manually."]);
    expect(byName("GX010003")).toMatchObject({ customer_error: AMBIGUOUS_ERROR });
    expect(app().importedVideos.some((c) => c.customer)).toBe(false);
    expect(app().wasDayImport).toBe(false);
  });

  it("two customers in a pass that may split: one segment each, walked in turn and saved", async () => {
    qrCodes({ GX010001: ANN.qr_code, GX010003: BOB.qr_code });
    telemetry({ GX010002: jumpTelemetry(), GX010004: jumpTelemetry() });
    const { saveAppendedCustomerSession, autoEdit } = importCard(twoCodes(), { musicTracks: [TRACK] });
    const labels: string[] = [];
    useAppStore.subscribe((state) => {
      if (state.processingStatus.endsWith("…") && !labels.includes(state.processingStatus)) {
        labels.push(state.processingStatus);
      }
    });

    await app().processAllVideos();

    expect(app().importedVideos.map((c) => `${c.filename}:${c.customer?.name}:${c.order}`)).toEqual([
      "GX010001.MP4:Ann:0", "GX010002.MP4:Ann:1", "GX010003.MP4:Bob:2", "GX010004.MP4:Bob:3",
    ]);
    expect(typesOf(app().importedVideos)).toEqual(["GX010001:interview", "GX010002:skydive", "GX010003:interview", "GX010004:skydive"]);
    expect(labels).toEqual(["Processing customer 1 of 2 — Ann…", "Processing customer 2 of 2 — Bob…"]);
    expect(saveAppendedCustomerSession.mock.calls).toEqual([[ANN.id], [BOB.id]]);
    expect(autoEdit).not.toHaveBeenCalled();
    expect([app().wasDayImport, app().importHadMultiCustomers, app().isProcessing]).toEqual([true, true, false]);
  });

  it("a combined card showing another customer's code keeps its clips off the current customer", async () => {
    qrCodes({ GX010001: BOB.qr_code });
    importCard(twoCodes().slice(0, 2), { customer: ANN });
    await app().processAllVideos({ batchId: "batch_1_card", photoPaths: [] });
    expect(toasts()).toEqual([
      "This card's QR is for a different customer (Bob), not Ann. Import it as its own card, not a combine.",
    ]);
    expect(byName("GX010001")).toMatchObject({ customer_error: OTHER_CUSTOMER_ERROR });
    expect(byName("GX010002")?.customer?.id).toBe(ANN.id);
  });

  it("a photo with a code names the customer and leaves the delivery", async () => {
    fakeBackend.answer("decode_qr_from_frame", (args: Record<string, unknown>) => ({
      found: args.imagePath === "/p/2.jpg", qr_code: args.imagePath === "/p/2.jpg" ? ANN.qr_code : null,
      customer_id: null, frame_time: null, confidence: 1, frames_scanned: 1, scan_status: "",
    }));
    importCard([], { importedPhotos: ["/p/1.jpg", "/p/2.jpg"], importedPhotoSelection: ["/p/2.jpg"] });
    await app().processAllVideos();
    expect([app().customer?.id, app().importedPhotos, app().importedPhotoSelection]).toEqual([ANN.id, ["/p/1.jpg"], []]);
  });
});

describe("a pass whose import is replaced", () => {
  it("stops while scanning QR, writes nothing and leaves the status to the new import", async () => {
    const scan = deferred<unknown>();
    fakeBackend.answer("scan_video_for_qr", () => scan.promise);
    importCard([clip("card", "GX010001"), clip("card", "GX010002")]);
    const pass = app().processAllVideos();
    await vi.waitFor(() => expect(fakeBackend.callsOf("scan_video_for_qr")).toHaveLength(2));

    const fresh = [clip("other", "GX020001")];
    app().setImportedVideos(fresh);
    useAppStore.setState({ isProcessing: true, processingStatus: "Copying card…" });
    const replaced = app().importedVideos;
    scan.resolve({ found: true, qr_code: ANN.qr_code, customer_id: null, frame_time: 1, confidence: 1, frames_scanned: 1, scan_status: "" });
    await pass;

    expect(app().importedVideos).toBe(replaced);
    expect([app().isProcessing, app().processingStatus]).toEqual([true, "Copying card…"]);
    expect(detectedNames()).toEqual([]);
    expect(fakeBackend.callsOf("fetch_customer_by_qr")).toHaveLength(2); // lookups that were under way finish unseen
  });
});

describe("the face pass", () => {
  it("measures the quiet clips two at a time and gives up on a clip after 8 s", async () => {
    vi.useFakeTimers();
    const faces = fakeFaceAnalyzer({ n1: 12, n2: 30 }, ["n3"]);
    setFaceAnalyzer(faces.analyzer);
    importCard(["n0", "n1", "n2", "n3", "n4"].map((name) => clip("card", name, { duration: 20 })));
    useAppStore.setState((state) => ({
      importedVideos: state.importedVideos.map((c) => ({ ...c, face_analysis_version: c.filename === "n4.MP4" ? "face-v3" : undefined })),
    }));
    const pass = app().processAllVideos({ batchId: "batch_1_card", photoPaths: [] });
    await vi.advanceTimersByTimeAsync(8000);
    await pass;

    // Without a jump every clip but the closing interview is background; n4 was measured before, n3 hangs.
    expect(faces.analyzeClip.mock.calls.map(([path]) => path)).toEqual(["n0", "n1", "n2", "n3"].map((n) => `/data/imports/card/${n}.MP4`));
    const faceTimes = app().importedVideos.map((c) => (c.face_best_time === undefined ? "-" : c.face_best_time.toFixed(1)));
    expect(faceTimes).toEqual(["-", "12.0", "30.0", "-", "-"]);
    expect(byName("n3")?.face_analysis_version).toBeUndefined();
    expect(faces.mostAtOnce()).toBeLessThanOrEqual(2);
  });

  it("writes the face fields of the clips it measured", async () => {
    const faces = fakeFaceAnalyzer({ n0: 5, n1: 12 }); // n0 has no jump in it, so it is background
    setFaceAnalyzer(faces.analyzer);
    setDefaultMode("outside");
    importCard([clip("card", "n0", { duration: 20 }), clip("card", "n1", { duration: 20 })]);
    await app().processAllVideos();
    expect(byName("n1")).toMatchObject({ video_type: "landing", face_analysis_version: "face-v3" });
    expect(byName("n1")?.face_best_time).toBeCloseTo(12);
    expect(byName("n0")?.video_type).toBe("background");
    expect(byName("n0")?.face_best_time).toBeCloseTo(5);
  });
});

describe("the end of the pass", () => {
  it("without a music track ends with no automatic edit and no line about it", async () => {
    telemetry({ GX010002: jumpTelemetry() });
    const { autoEdit } = importCard([clip("card", "GX010001"), clip("card", "GX010002", { duration: 150 })]);
    await app().processAllVideos();
    expect(autoEdit).not.toHaveBeenCalled();
    expect(logLines().filter((line) => line.startsWith("pass end"))).toEqual([]);
  });

  it("a step that breaks ends the pass with a toast instead of leaving the import busy", async () => {
    telemetry({ GX010002: jumpTelemetry() });
    const { autoEdit } = importCard([clip("card", "GX010002", { duration: 150 })], { musicTracks: [TRACK] });
    autoEdit.mockImplementation(() => {
      throw new Error("template missing");
    });
    await app().processAllVideos();
    expect([app().isProcessing, app().processingStatus]).toEqual([false, ""]);
    expect(toasts()).toContain("Processing failed: template missing");
  });

  it("defers the automatic edit when asked, and says why", async () => {
    telemetry({ GX010002: jumpTelemetry() });
    const { autoEdit } = importCard([clip("card", "GX010002", { duration: 150 })], { musicTracks: [TRACK] });
    await app().processAllVideos({ batchId: "batch_1_card", suppressAutoEdit: true, suppressReason: "append-pre-merge-manual-trims" });
    expect(autoEdit).not.toHaveBeenCalled();
    expect(logLines()).toContain("pass end: auto-edit deferred (pre-merge manual trims — operator must re-run; reason=append-pre-merge-manual-trims)");
  });
});

describe("the canopy speech pass", () => {
  it("listens to the handcam jump in the background and re-cuts when the customer talks", async () => {
    // A template with a canopy slot.
    authStore.setState({ user: { email: "op@dz.test", dropzone: { default_filming_mode: "handcam", default_template_preset: "pelda" } } });
    telemetry({ GX010002: jumpTelemetry() });
    fakeBackend.answer("detect_canopy_speech", () => ({
      speech_windows: [{ start: 75, end: 78, score: 0.8, mean_rms: 0.1 }], noise_floor: 0.01, samples_analyzed: 100,
      audio_present: true, detection_method: "rms",
    }));
    const { autoEdit } = importCard([clip("card", "GX010001", { duration: 20 }), clip("card", "GX010002", { duration: 150 })],
      { musicTracks: [TRACK] });
    // The stand-in cut leaves a summary and stamps the cut as automatic, as the real one does.
    autoEdit.mockImplementation(() => {
      useAppStore.setState({ autoEditSummary: { total_duration: 90 } });
      recordManualEditStamp(app().importedVideos);
    });
    await app().processAllVideos();
    await vi.waitFor(() => expect(autoEdit.mock.calls.map(([options]) => options.reason)).toEqual(["passEnd", "canopySpeech"]));
    expect(fakeBackend.callsOf("detect_canopy_speech").map((args) => args.videoPath)).toEqual(["/data/imports/card/GX010002.MP4"]);
    expect(byName("GX010002")?.speech_windows).toHaveLength(1);
  });
});

describe("thumbnails", () => {
  it("two cards' clips with the same file name get thumbnails of their own", async () => {
    importCard([clip("card1", "GX010045"), clip("card2", "GX010045")]);
    await app().processAllVideos();
    const [first, second] = app().importedVideos.map((c) => c.thumbnail_path!);
    expect(first).not.toBe(second);
    for (const path of [first, second]) expect(path).toMatch(new RegExp(`^${FAKE_APP_DATA}/thumbnails/thumb_GX010045_[0-9a-f]{8}\\.jpg$`));
    expect(fakeBackend.callsOf("get_video_thumbnail").map((args) => args.outputPath)).toEqual([first, second]);
  });
});

