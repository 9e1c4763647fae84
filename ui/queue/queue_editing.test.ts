// Bringing a queued or sent render back into the editor, dismissing and
// archiving items, and the summary of a hand-cut edit.
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { useAppStore } from "../core/app_store";
import { FAKE_APP_DATA } from "../core/testing/fake_backend";
import { resetDelivery } from "../delivery/send_render";
import { ANN, BEN, app, itemOf, jumpClip, rendered, settle, toasts } from "../delivery/testing/delivery_fixture";
import type { ImportedClip } from "../workflow/imported_clip";
import { RENDER_QUEUE_KEY } from "./queue_persistence";
import { manualEditSummary, MULTI_CUSTOMER_TEXT, NO_EDITABLE_CLIPS_TEXT, STILL_PROCESSING_TEXT } from "./queue_editing";
import { brandingClip } from "./render_queue_item";

const INTRO = brandingClip("intro", `${FAKE_APP_DATA}/intros/intro_00aa.mp4`, 8, -1);
const storedIds = () => JSON.parse(localStorage.getItem(RENDER_QUEUE_KEY) ?? "[]").map((item: { id: string }) => item.id);

const withIntro = (id: string, more = {}) => {
  const jump = jumpClip();
  return rendered(id, ANN, { source_clips: [jump], clips: [INTRO, jump], music_start_offset: 12, music_fade_out_at: 38, ...more });
};

beforeEach(() => {
  vi.useFakeTimers();
  for (const channel of ["log", "warn", "error"] as const) vi.spyOn(console, channel).mockImplementation(() => {});
});
afterEach(() => {
  resetDelivery();
  vi.useRealTimers();
  vi.restoreAllMocks();
});

describe("editRender refusals", () => {
  const anns: ImportedClip = { path: "/card/a.mp4", customer: ANN };
  const bens: ImportedClip = { path: "/card/b.mp4", customer: BEN };
  it.each([
    ["an import still processing", { isProcessing: true }, rendered("r1", ANN), STILL_PROCESSING_TEXT, undefined],
    ["an import of two customers", { importedVideos: [anns, bens] }, rendered("r1", ANN), MULTI_CUSTOMER_TEXT, 12_000],
    ["an item without its own clips", {}, rendered("r1", ANN, { source_clips: [], clips: [INTRO] }), NO_EDITABLE_CLIPS_TEXT, undefined],
  ])("refuses %s and leaves queue and import as they were", (_, state, item, text, duration) => {
    useAppStore.setState({ ...state, renderQueue: [item] });
    const before = useAppStore.getState();
    app().editRender("r1");
    expect(app().notifications.map(({ type, message, duration: ms }) => ({ type, message, ms }))).toEqual([{ type: "error", message: text, ms: duration }]);
    expect(app().renderQueue).toBe(before.renderQueue);
    expect(app().importedVideos).toBe(before.importedVideos);
    expect(app().view).toBe(before.view);
  });
});

describe("editRender", () => {
  it("takes an unsent item out of the queue and brings its music back into edit time", async () => {
    useAppStore.setState({ renderQueue: [withIntro("r1"), rendered("r2", BEN)] });
    app().editRender("r1");
    await settle();
    expect(app().renderQueue.map((item) => item.id)).toEqual(["r2"]);
    expect(storedIds()).toEqual(["r2"]);
    expect(app().musicSync).toMatchObject({ music_start_offset: 20, fade_out_at: 30 });
    expect(app()).toMatchObject({ view: "edit", selectedCustomerId: "c1", customer: ANN, filmingMode: "handcam" });
    expect(app().importedVideos).toMatchObject([{
      path: "/clips/jump.mp4", trim_in: 10, trim_out: 40, exit_time: 14, detected_exit_time: 14, detection_status: "complete",
      customer: ANN, order: 0, size_bytes: 0, import_batch: app().importBatchId,
    }]);
    expect(app().video?.path).toBe("/clips/jump.mp4");
  });

  it("keeps a sent item in the history, archived", () => {
    useAppStore.setState({ renderQueue: [withIntro("r1", { sent_at: "2026-06-01T11:00:00.000Z" })] });
    app().editRender("r1");
    expect(itemOf("r1").archived_at).toBeDefined();
    expect(storedIds()).toEqual(["r1"]);
  });

  it("never carries the import's photos of another customer into the new edit", () => {
    useAppStore.setState({
      importedPhotos: ["/card/ben_1.jpg"], importedPhotoSelection: ["/card/ben_1.jpg"],
      renderQueue: [
        rendered("r1", ANN, { imported_photos: ["/card/ann_1.jpg", "/card/ann_2.jpg"], selected_photos: ["/card/ann_2.jpg"] }),
        rendered("r2", ANN, { imported_photos: [`${FAKE_APP_DATA}/renders/r2_fallback_stills/still_0.jpg`] }),
      ],
    });
    app().editRender("r1");
    expect(app()).toMatchObject({ importedPhotos: ["/card/ann_1.jpg", "/card/ann_2.jpg"], importedPhotoSelection: ["/card/ann_2.jpg"] });
    app().editRender("r2");
    expect(app()).toMatchObject({ importedPhotos: [], importedPhotoSelection: null });
  });
});

describe("dismiss and archive", () => {
  it("dismisses at once and archives only sent items", () => {
    useAppStore.setState({ renderQueue: [rendered("r1", ANN, { status: "Failed" }), rendered("r2", BEN), rendered("r3", BEN, { sent_at: "x" })] });
    app().removeFromQueue("r1");
    expect(storedIds()).toEqual(["r2", "r3"]);
    app().archiveRender("r2");
    app().archiveRender("r3");
    expect(itemOf("r2").archived_at).toBeUndefined();
    expect(itemOf("r3").archived_at).toBeDefined();
    expect(toasts()).toEqual([]);
  });
});

describe("manualEditSummary", () => {
  const clip = (more: Partial<ImportedClip>): ImportedClip => ({ path: "/c.mp4", included: true, ...more });
  it("adds the roles and places the exit in edit time", () => {
    const summary = manualEditSummary([
      clip({ video_type: "landing", order: 2, trim_in: 0, trim_out: 5 }),
      clip({ video_type: "interview", order: 0, trim_in: 1, trim_out: 7 }),
      clip({ video_type: "skydive", order: 1, trim_in: 10, trim_out: 40, exit_time: 14 }),
      clip({ video_type: "skydive", order: 3, trim_in: 0, trim_out: 9, included: false }),
    ], 20);
    expect(summary).toEqual({
      interview_duration: 6, pre_exit_duration: 0, freefall_duration: 30, canopy_duration: 0, landing_duration: 5,
      total_duration: 41, music_start_offset: 20, clip_count: 3, freefall_clip_count: 1, drop_lands_at: 10,
    });
  });

  it("guesses the exit at 15 % of a jump clip without one", () => {
    const summary = manualEditSummary([
      clip({ video_type: "interview", trim_in: 0, trim_out: 4, order: 0 }),
      clip({ video_type: "skydive", trim_in: 2, trim_out: 30, duration: 40, order: 1 }),
    ], undefined);
    expect(summary.drop_lands_at).toBe(8);
    expect(summary.music_start_offset).toBe(0);
  });
});
