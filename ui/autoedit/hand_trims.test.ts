// Trims set by hand against every automatic re-cut: the real automatic edit
// runs on a customer whose jump clip the operator trimmed in the editor, and
// the mark travels with the clip through the saved edit and the queue.
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { useAppStore, type AppState } from "../core/app_store";
import type { VideoInfo } from "../core/backend_records";
import { importedClipOf } from "../queue/queue_editing";
import { toRenderClip, type RenderQueueItem } from "../queue/render_queue_item";
import { sessionClipRecord } from "../sessions/edit_session_record";
import { clipFromSessionRecord, mergeRestoredClip } from "../sessions/session_clips";
import type { ImportedClip } from "../workflow/imported_clip";
import { clearManualEditStamps, hasManualEdits } from "./manual_edit_stamps";
import { clip, customer, TRACK } from "./testing/edit_fixtures";
import type { MusicSync } from "./music_alignment";

const app = () => useAppStore.getState();
const jumpPath = "/cards/c1-J.mp4";
const editorVideo: VideoInfo = {
  id: jumpPath, path: jumpPath, filename: "c1-J.mp4", duration: 120, width: 1920, height: 1080, fps: 30, created_at: "",
  qr_code: null, customer_id: null, customer_name: null,
};

/** One customer's handcam jump: interview, jump, landing. */
const jumpOf = (id: string): ImportedClip[] => [
  clip(`${id}-A`, { customer: customer(id), video_type: "interview", duration: 20, order: 0 }),
  clip(`${id}-J`, { customer: customer(id), video_type: "skydive", duration: 120, exit_time: 20, deploy_time: 75, order: 1 }),
  clip(`${id}-L`, { customer: customer(id), video_type: "landing", duration: 30, order: 2 }),
];
const jumpClip = () => app().importedVideos.find((c) => c.path === jumpPath)!;
const sync = () => app().musicSync as MusicSync;

/** Two customers cut automatically, c1's jump open in the editor with its IN moved by hand. */
function handTrimmed(more: Partial<AppState> = {}): { trimIn: number; trimOut: number } {
  useAppStore.setState({
    importedVideos: [...jumpOf("c1"), ...jumpOf("c2")], selectedTrack: TRACK, musicTracks: [TRACK], selectedCustomerId: "c1",
    autoEditSummaryByCustomer: {}, notifications: [], ...more,
  });
  app().autoEdit({ customerId: "c1", reason: "passEnd" });
  const cut = jumpClip();
  useAppStore.setState({
    video: editorVideo,
    markers: { trim_in: cut.trim_in!, trim_out: cut.trim_out!, exit_time: 20, deploy_time: 75 },
    markersHistory: [{ trim_in: cut.trim_in!, trim_out: cut.trim_out! }], markersHistoryIndex: 0,
  });
  app().setMarkers({ trim_in: cut.trim_in! + 5 });
  return { trimIn: cut.trim_in! + 5, trimOut: cut.trim_out! };
}

beforeEach(() => {
  clearManualEditStamps();
  for (const channel of ["log", "warn", "info"] as const) vi.spyOn(console, channel).mockImplementation(() => {});
});
afterEach(() => {
  vi.restoreAllMocks();
});

describe("an automatic re-cut of a customer trimmed by hand", () => {
  it.each([
    "editorAutoRun", "passEnd", "becameCombi", "dayAppendCombi", "dayBatchWalk", "batchProcess", "canopySpeech",
    "sourcePill", "suggestedJump", "markers", "trackDropTime",
  ])("%s keeps the hand trims and puts the drop on the kept cut's exit", (reason) => {
    const trims = handTrimmed();
    // A card arriving empties the summary first, as a day append does.
    useAppStore.setState({ autoEditSummary: null, musicSync: null });
    app().autoEdit({ customerId: "c1", reason });
    expect(jumpClip()).toMatchObject({ trim_in: trims.trimIn, trim_out: trims.trimOut, trimmed_by_hand: true });
    expect(app().markers).toMatchObject({ trim_in: trims.trimIn });
    // The interview before the jump plays in full, then the jump runs from the kept IN to the exit at 20 s.
    const interview = app().importedVideos[0];
    const dropLandsAt = interview.trim_out! - interview.trim_in! + 20 - trims.trimIn;
    expect(sync().drop_lands_at).toBeCloseTo(dropLandsAt, 6);
    expect(sync().music_start_offset).toBeCloseTo(TRACK.drop_time - dropLandsAt, 6);
    expect(app().autoEditSummaryByCustomer.c1.musicSync).toEqual(app().musicSync);
  });

  it("holds out footage that joined the customer after the cut, and re-cuts another customer as usual", () => {
    handTrimmed();
    const late = clip("c1-late", { customer: customer("c1"), video_type: "background", duration: 40, included: true });
    useAppStore.setState((state) => ({ importedVideos: [...state.importedVideos, late] }));
    app().autoEdit({ customerId: "c1", reason: "dayAppendCombi" });
    expect(app().importedVideos.find((c) => c.path === late.path)?.included).toBe(false);
    expect(app().notifications.map((toast) => toast.message)).toEqual([
      "1 new clip of c1 left out of the edit, which keeps the trims made by hand. Include them in the clip list to use them.",
    ]);
    // Brought in by the operator, it stays in through the next automatic run.
    app().toggleClipIncluded(late.path);
    app().autoEdit({ customerId: "c1", reason: "editorAutoRun" });
    expect(app().importedVideos.find((c) => c.path === late.path)).toMatchObject({ included: true, trim_in: 0 });
    app().autoEdit({ customerId: "c2", reason: "dayBatchWalk" });
    expect(app().importedVideos.find((c) => c.path === "/cards/c2-J.mp4")).toMatchObject({ trim_in: 12 });
  });

  it.each(["operatorRecut", "recutPrompt", "sourceChange", "swapCollections", "trackRecut"])(
    "the operator's own re-cut (%s) replaces the hand trims and clears the mark", (reason) => {
      handTrimmed();
      app().autoEdit({ customerId: "c1", reason, replaceHandTrims: true });
      expect(jumpClip().trim_in).toBe(12);
      expect(jumpClip().trimmed_by_hand).toBeUndefined();
      expect(app().markers.trim_in).toBe(12);
    });
});

describe("the mark lives on the clip", () => {
  it("outlives the memory-only stamps: a new import's forgetting still reads as hand-edited", () => {
    handTrimmed();
    clearManualEditStamps();
    expect(hasManualEdits(app().importedVideos, "c1")).toBe(true);
    expect(hasManualEdits(app().importedVideos, "c2")).toBe(false);
  });

  it("is saved with the edit and restored from it, alone or over a fresh scan", () => {
    const { trimIn } = handTrimmed();
    const saved = sessionClipRecord(jumpClip(), "handcam") as Record<string, unknown>;
    expect(saved).toMatchObject({ trim_in: trimIn, trimmed_by_hand: true });
    expect(clipFromSessionRecord(saved, 0, "b1")).toMatchObject({ trim_in: trimIn, trimmed_by_hand: true });
    const fresh = jumpOf("c1")[1];
    expect(mergeRestoredClip(saved, fresh, 1, customer("c1")).video).toMatchObject({ trim_in: trimIn, trimmed_by_hand: true });
  });

  it("goes into a queued item and comes back when the item is edited again", () => {
    const { trimIn } = handTrimmed();
    const rendered = toRenderClip(jumpClip(), 1);
    expect(rendered.trimmed_by_hand).toBe(true);
    const back = importedClipOf(rendered, 1, "b2", { customer: customer("c1") } as RenderQueueItem);
    expect(back).toMatchObject({ trim_in: trimIn, trimmed_by_hand: true });
  });
});
