import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { clipFingerprint } from "../autoedit/clip_fingerprint";
import { GLOBAL_SCOPE, clearManualEditStamps, manualEditStamp, recordManualEditStamp } from "../autoedit/manual_edit_stamps";
import { useAppStore, type AppState } from "../core/app_store";
import type { Customer, MusicTrack } from "../core/backend_records";
import { fakeBackend } from "../core/testing/fake_backend";
import type { ImportedClip } from "./imported_clip";
import type { ProcessOptions } from "./later_workflow_actions";

const customer = (id: string): Customer => ({ id, name: id, email: "", jump_date: "", qr_code: "", video_status: "" });
const C1 = customer("c1");
const app = () => useAppStore.getState();

const cardClip = (card: string, name: string, changes: Partial<ImportedClip> = {}): ImportedClip => ({
  path: `/data/imports/${card}/${name}`, filename: name, size_bytes: 1000, created_at: "2026-06-01T10:00:00", duration: 60,
  ...changes,
});
// The customer's first card as the automatic edit left it.
const firstCard = (): ImportedClip[] => [
  cardClip("card1", "GX010001.MP4", { customer: C1, safe_copy_dir: "/data/imports/card1", trim_in: 0, trim_out: 20, order: 0, included: true }),
  cardClip("card1", "GX010002.MP4", { customer: C1, safe_copy_dir: "/data/imports/card1", trim_in: 5, trim_out: 60, order: 1, included: true }),
  cardClip("card1", "GX010003.MP4", { safe_copy_dir: "/data/imports/card1" }),
  cardClip("card9", "GX019999.MP4", { customer: customer("c2"), safe_copy_dir: "/data/imports/card9" }),
  { path: "/data/intros/intro_00aa.mp4", filename: "dz_intro", video_type: "intro" },
];
const secondCard = () => [1, 2, 3].map((n) => cardClip("card2", `GX02000${n}.MP4`));

/** The processing pass stands in: it may give the batch a customer, or replace the import meanwhile. */
function fakePass(effect: (options: ProcessOptions) => void = () => {}) {
  const pass = vi.fn(async (options: ProcessOptions = {}) => effect(options));
  const autoEdit = vi.fn();
  const saveAppendedCustomerSession = vi.fn();
  useAppStore.setState({ processAllVideos: pass, autoEdit, saveAppendedCustomerSession } as Partial<AppState>);
  return { pass, autoEdit, saveAppendedCustomerSession };
}
const passGivesBatchTo = (who: Customer, dir = "/data/imports/card2") => (options: ProcessOptions) =>
  useAppStore.setState((state) => ({
    importedVideos: state.importedVideos.map((clip) =>
      clip.import_batch === options.batchId ? { ...clip, customer: who, safe_copy_dir: dir } : clip),
  }));

beforeEach(() => {
  clearManualEditStamps();
  vi.spyOn(console, "warn").mockImplementation(() => {});
  vi.spyOn(console, "log").mockImplementation(() => {});
});
afterEach(() => vi.restoreAllMocks());

describe("appending refuses", () => {
  it.each([
    ["busy while a pass runs", { isProcessing: true }, secondCard(), [], "busy"],
    ["busy while a render is queued", { isQueueingRender: true }, secondCard(), [], "busy"],
    ["busy during a batch run", { isBatchProcessing: true }, secondCard(), [], "busy"],
    ["nothing given", {}, [], [], "empty"],
    ["every file already imported", {}, [cardClip("card1", "GX010001.MP4")], ["/p/1.jpg"], "duplicate"],
  ] as const)("%s", async (_, flags, clips, photos, result) => {
    const { pass } = fakePass();
    useAppStore.setState({ importedVideos: firstCard(), importedPhotos: ["/p/1.jpg"], importBatchId: "batch_1_old", ...flags });
    const before = app().importedVideos;
    expect(await app().appendImportBatch([...clips], [...photos], { cameraSource: "outside" })).toBe(result);
    expect(await app().appendDayImportBatch([...clips], [...photos])).toBe(result);
    expect(app().importedVideos).toBe(before);
    expect(app().importBatchId).toBe("batch_1_old");
    expect(pass).not.toHaveBeenCalled();
  });
});

describe("combining a second card into the customer's edit", () => {
  const start = () => {
    useAppStore.setState({
      importedVideos: firstCard(), customer: C1, importedPhotos: ["/p/1.jpg"], importedPhotoSelection: ["/p/1.jpg"],
      autoEditSummary: { clips: 2 }, musicSync: { drop: 30 },
    });
    recordManualEditStamp(app().importedVideos, undefined, "passEnd");
    recordManualEditStamp(app().importedVideos, "c1", "passEnd");
  };

  it("without hand edits: one new batch, sources for both cards, a re-cut and rebased stamps", async () => {
    start();
    const { pass, autoEdit } = fakePass(passGivesBatchTo(C1));
    const incoming = [...secondCard(), cardClip("card1", "GX010001.MP4"), secondCard()[0]];
    const result = await app().appendImportBatch(incoming, ["/p/1.jpg", "/p/2.jpg"], {
      source: "CARD2 safe copy", cameraSource: "outside", existingCameraSource: "handcam",
    });
    expect(result).toBe("merged");
    const state = app();
    const batch = state.importBatchId;
    expect(batch).toMatch(/^batch_\d+_[0-9a-f]{8}$/);
    expect(state.importedVideos.map((clip) => [clip.filename, clip.import_batch === batch, clip.camera_source])).toEqual([
      ["GX010001.MP4", false, "handcam"], ["GX010002.MP4", false, "handcam"], ["GX010003.MP4", false, "handcam"],
      ["GX019999.MP4", false, undefined], ["dz_intro", false, undefined],
      ["GX020001.MP4", true, "outside"], ["GX020002.MP4", true, "outside"], ["GX020003.MP4", true, "outside"],
    ]);
    expect(state).toMatchObject({
      importedPhotos: ["/p/1.jpg", "/p/2.jpg"], importedPhotoSelection: ["/p/1.jpg", "/p/2.jpg"],
      importSource: "CARD2 safe copy", importHadMultiCustomers: true, isProcessing: false,
      filmingModeByCustomer: { c1: "combi" },
    });
    expect(pass).toHaveBeenCalledWith({
      batchId: batch, photoPaths: ["/p/2.jpg"], suppressAutoEdit: false, suppressReason: "append-pre-merge-manual-trims",
    });
    expect(autoEdit).toHaveBeenCalledWith({ customerId: "c1", reason: "becameCombi" });
    expect(state.importedVideos.filter((clip) => clip.import_batch === batch).every((clip) => clip.included !== false)).toBe(true);
    expect(manualEditStamp(GLOBAL_SCOPE)).toBe(clipFingerprint(state.importedVideos));
    expect(manualEditStamp("c1")).toBe(clipFingerprint(state.importedVideos.filter((clip) => clip.customer?.id === "c1")));
    expect(console.warn).toHaveBeenCalledWith("[appendImportBatch] Dropped 2 clip(s) already present in the current import");
  });

  it("after a hand edit: the new clips arrive excluded and the cut's summary and music go", async () => {
    start();
    app().updateClipTrim(firstCard()[1].path, 7, 50);
    const stampBefore = manualEditStamp(GLOBAL_SCOPE);
    const { pass, autoEdit } = fakePass(); // the pass matched nobody: no second card of c1
    expect(await app().appendImportBatch(secondCard(), [], { cameraSource: "outside", existingCameraSource: "handcam" })).toBe("merged");
    const state = app();
    expect(pass.mock.calls[0][0]).toMatchObject({ suppressAutoEdit: true });
    expect(autoEdit).not.toHaveBeenCalled();
    expect(state.importedVideos.filter((clip) => clip.import_batch === state.importBatchId).map((clip) => clip.included))
      .toEqual([false, false, false]);
    expect(state.importedVideos[1]).toMatchObject({ trim_in: 7, trim_out: 50, included: true });
    expect([state.autoEditSummary, state.musicSync]).toEqual([null, null]);
    expect(manualEditStamp(GLOBAL_SCOPE)).toBe(stampBefore);
    const fpMessages = fakeBackend.callsOf("log_frontend").map((args) => args.message);
    expect(fpMessages).toContainEqual(expect.stringMatching(/^\[FP\] append verdict hadManualEdits=true global=[0-9a-f]+:MISS scoped=[0-9a-f]+:MISS$/));
    expect(fpMessages).toContain("[FP] append verdict drift vs scoped: GX010002.MP4: trim_in 5→7; GX010002.MP4: trim_out 60→50");
  });

  it("a first card with trims and no stamp reads as hand-edited", async () => {
    useAppStore.setState({ importedVideos: firstCard(), customer: C1 });
    const { pass } = fakePass();
    await app().appendImportBatch(secondCard(), []);
    expect(pass.mock.calls[0][0]).toMatchObject({ suppressAutoEdit: true });
    expect(fakeBackend.callsOf("log_frontend").map((args) => args.message))
      .toContain("[FP] append verdict hadManualEdits=true global=none scoped=none");
  });

  it("an import replaced during the pass is left to its new owner", async () => {
    start();
    app().updateClipTrim(firstCard()[1].path, 7, 50);
    const { autoEdit } = fakePass((options) => {
      passGivesBatchTo(C1)(options);
      useAppStore.setState({ importBatchId: "batch_2_newer" });
    });
    expect(await app().appendImportBatch(secondCard(), [])).toBe("merged");
    expect(autoEdit).not.toHaveBeenCalled();
    expect(app().importedVideos.every((clip) => clip.included !== false)).toBe(true);
    expect(app().autoEditSummary).toEqual({ clips: 2 });
  });
});

describe("adding footage to a day import", () => {
  it("numbers new clips after the existing ones, hands them to the pass and re-cuts a combi customer", async () => {
    const existing = [
      cardClip("card1", "A.MP4", { order: 0, customer: C1 }), cardClip("card1", "B.MP4", { order: 5, customer: C1 }),
      cardClip("card1", "C.MP4", { customer: C1, safe_copy_dir: "/data/imports/card1" }),
    ];
    useAppStore.setState({ importedVideos: existing, customer: C1, selectedTrack: { id: "t1" } as MusicTrack, autoEditSummary: { x: 1 }, musicSync: { y: 1 } });
    const { pass, autoEdit, saveAppendedCustomerSession } = fakePass(passGivesBatchTo(C1));
    const incoming = [cardClip("card2", "D.MP4"), cardClip("card2", "E.MP4", { order: 2 }), cardClip("card2", "F.MP4")];
    expect(await app().appendDayImportBatch(incoming, [], { source: "Saturday" })).toBe("merged");
    const state = app();
    expect(state.importedVideos.slice(3).map((clip) => [clip.filename, clip.order, clip.import_batch])).toEqual([
      ["D.MP4", 6, state.importBatchId], ["E.MP4", 2, state.importBatchId], ["F.MP4", 8, state.importBatchId],
    ]);
    expect(state).toMatchObject({ wasDayImport: true, importSource: "Saturday", autoEditSummary: null, musicSync: null });
    expect(pass).toHaveBeenCalledWith({
      batchId: state.importBatchId, photoPaths: [], suppressAutoEdit: true, suppressReason: "day-append-hardcoded",
      allowDaySegmentation: true, dayAppend: true,
    });
    expect(autoEdit).toHaveBeenCalledWith({ customerId: "c1", reason: "dayAppendCombi" });
    expect(saveAppendedCustomerSession).toHaveBeenCalledWith("c1");
  });

  it("a handcam card holding two customers becomes the second camera of both", async () => {
    const C2 = customer("c2");
    useAppStore.setState({
      importedVideos: [cardClip("outA", "A.MP4", { customer: C1, safe_copy_dir: "/data/imports/outA" }),
        cardClip("outB", "B.MP4", { customer: C2, safe_copy_dir: "/data/imports/outB" })],
    });
    const { saveAppendedCustomerSession } = fakePass((options) => useAppStore.setState((state) => ({
      importedVideos: state.importedVideos.map((clip) => (clip.import_batch !== options.batchId ? clip
        : { ...clip, customer: clip.filename!.startsWith("1") ? C1 : C2, safe_copy_dir: "/data/imports/hand",
          freefall_gyro_avg: 2.5 })),
    })));
    await app().appendDayImportBatch([cardClip("hand", "1A.MP4"), cardClip("hand", "2A.MP4")], []);
    const sources = Object.fromEntries(app().importedVideos.map((clip) => [clip.filename, clip.camera_source]));
    expect(sources).toEqual({ "A.MP4": "outside", "B.MP4": "outside", "1A.MP4": "handcam", "2A.MP4": "handcam" });
    expect(app().filmingModeByCustomer).toMatchObject({ c1: "combi", c2: "combi" });
    expect(saveAppendedCustomerSession.mock.calls).toEqual([["c1"], ["c2"]]);
  });

  it("orders after the list's length when orders are missing, and re-cuts nobody without a track", async () => {
    useAppStore.setState({ importedVideos: [cardClip("card1", "A.MP4", { customer: C1 }), cardClip("card1", "B.MP4")], customer: C1 });
    const { autoEdit, saveAppendedCustomerSession } = fakePass(passGivesBatchTo(C1));
    await app().appendDayImportBatch([cardClip("card2", "C.MP4")], []);
    expect(app().importedVideos[2].order).toBe(2);
    expect(autoEdit).not.toHaveBeenCalled();
    expect(saveAppendedCustomerSession).toHaveBeenCalledWith("c1");
  });
});
