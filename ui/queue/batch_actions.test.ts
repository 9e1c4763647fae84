// The batch actions with the automatic edit and queueing stood in for: the
// summary texts of a day's card, the batch progress, and "Send All" with its
// invalid addresses and sends that wait for a free slot.
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { useAppStore } from "../core/app_store";
import type { Customer, UploadResult } from "../core/backend_records";
import { deferred, fakeBackend } from "../core/testing/fake_backend";
import { resetDelivery } from "../delivery/send_render";
import { ANN, app, BEN, customer, itemOf, jumpClip, rendered, settle, signIn, toasts, withQueue } from "../delivery/testing/delivery_fixture";
import type { ImportedClip } from "../workflow/imported_clip";
import { cardStore } from "../cards/card_state";
import { batchSummary } from "./batch_actions";
import type { RenderQueueItem } from "./render_queue_item";

const TRACK = { id: "t1", name: "Lift", file_url: "/m.mp3", duration: 120, intro_end: 4, buildup_start: 8, drop_time: 20, outro_start: 100 };
const clipOf = (who: Customer | undefined, type: ImportedClip["video_type"], more: Partial<ImportedClip> = {}): ImportedClip =>
  ({ path: `/card/${who?.id ?? "x"}_${type}_${Math.random()}.mp4`, customer: who, video_type: type, included: true, ...more });

/** Stands in for the automatic edit and queueing, recording what the batch asked for. */
function standIns(failFor: string[] = []) {
  const progress: unknown[] = [];
  const autoEdit = vi.fn(({ customerId }: { customerId?: string } = {}) => useAppStore.setState({ autoEditSummary: { for: customerId } }));
  const queueRender = vi.fn(async (options: { customerId?: string } = {}) => {
    progress.push(app().batchProgress);
    if (options.customerId && failFor.includes(options.customerId)) throw new Error("disk full");
    useAppStore.setState((state) => ({ renderQueue: [...state.renderQueue, rendered(`r_${options.customerId ?? "all"}`, ANN)] }));
  });
  useAppStore.setState({ autoEdit, queueRender } as never);
  return { autoEdit, queueRender, progress };
}

beforeEach(() => {
  vi.useFakeTimers();
  for (const channel of ["log", "warn", "error"] as const) vi.spyOn(console, channel).mockImplementation(() => {});
  signIn();
});
afterEach(() => {
  resetDelivery();
  vi.useRealTimers();
  vi.restoreAllMocks();
});

describe("batch summary", () => {
  it.each([
    [{ queued: 2, skipped: [] }, "success", "2 queued"],
    [{ queued: 2, skipped: [{ name: "3 clips", reason: "unassigned" }, { name: "Cy", reason: "needs a jump clip tagged" }, { name: "Di", reason: "needs a jump clip tagged" }] },
      "info", "2 queued, 1 unassigned, 2 needs a jump clip tagged"],
    [{ queued: 0, skipped: [{ name: "Ann", reason: "failed: disk full" }] }, "error", "0 queued, 1 failed: disk full"],
    [{ queued: 3, skipped: [], incomplete: ["Liam", "Noah"] }, "info", "3 queued (2 with one camera only: Liam, Noah)"],
    [{ queued: 2, skipped: [], incomplete: [], handTrimmed: ["Liam"] }, "success", "2 queued (1 kept as trimmed by hand: Liam)"],
    [{ queued: 2, skipped: [], incomplete: ["Noah"], handTrimmed: ["Liam"] }, "info",
      "2 queued (1 with one camera only: Noah; 1 kept as trimmed by hand: Liam)"],
  ])("%j reads %s: %s", (result, type, message) => {
    expect(batchSummary(result)).toEqual({ type, message });
  });
});

describe("auto-edit and queue every customer of a card", () => {
  it("queues two of three customers and reports the unassigned clips and the one without a jump clip", async () => {
    const cy = customer("c3", "Cy", "cy@dz.test");
    useAppStore.setState({
      selectedTrack: TRACK,
      importedVideos: [
        clipOf(ANN, "skydive"), clipOf(BEN, "skydive"), clipOf(cy, "interview"), clipOf(undefined, "landing"), clipOf(undefined, "skydive"),
      ],
    });
    const { queueRender, progress } = standIns();
    const result = await app().autoEditAndQueueAllCustomers({ autoSend: false });
    expect(result).toEqual({
      queued: 2, skipped: [{ name: "2 clips", reason: "unassigned" }, { name: "Cy", reason: "needs a jump clip tagged" }],
      incomplete: [],
    });
    expect(queueRender.mock.calls.map(([options]) => options)).toEqual([
      { customerId: "c1", keepImportState: true, autoSend: false }, { customerId: "c2", keepImportState: true, autoSend: false },
    ]);
    expect(progress).toEqual([{ current: 0, total: 3, currentName: "Ann" }, { current: 1, total: 3, currentName: "Ben" }]);
    expect(toasts()).toEqual([{ type: "info", message: "2 queued, 1 unassigned, 1 needs a jump clip tagged" }]);
    expect(app()).toMatchObject({ isBatchProcessing: false, batchProgress: null });
  });

  it("names a customer short of a camera, and leaves out one whose card is on its way or whose footage is queued already", async () => {
    const [cy, di] = [customer("c3", "Cy", "cy@dz.test"), customer("c4", "Di", "di@dz.test")];
    const queuedJump = clipOf(di, "skydive", { safe_copy_dir: "/imports/D" });
    const camera = (card: string) => ({ safe_copy_dir: `/imports/${card}` });
    useAppStore.setState({
      selectedTrack: TRACK,
      filmingModeByCustomer: { c1: "combi", c2: "combi" },
      importedVideos: [
        clipOf(ANN, "skydive", camera("A1")), clipOf(ANN, "landing", camera("A2")), clipOf(BEN, "skydive", camera("B1")),
        clipOf(cy, "skydive", camera("C1")), queuedJump,
      ],
      renderQueue: [rendered("r_di", di, { source_clips: [{ ...queuedJump, trim_in: 0, trim_out: 10 } as never] })],
    });
    cardStore.setState({ cardRows: { "/v/CARD": { drivePath: "/v/CARD", driveName: "CARD", status: "copying", customerId: "c3" } as never } });
    const { queueRender } = standIns();
    const result = await app().autoEditAndQueueAllCustomers();
    expect(queueRender.mock.calls.map(([options]) => options?.customerId)).toEqual(["c1", "c2"]);
    expect(result).toEqual({
      queued: 2, incomplete: ["Ben"],
      skipped: [{ name: "Cy", reason: "footage still arriving" }, { name: "Di", reason: "already queued with this footage" }],
    });
    expect(toasts()).toEqual([{ type: "info",
      message: "2 queued (1 with one camera only: Ben), 1 footage still arriving, 1 already queued with this footage" }]);
    cardStore.setState({ cardRows: {} });
  });

  it("queues a customer trimmed by hand as the operator left them, and says so", async () => {
    const jump = clipOf(ANN, "skydive", {
      path: "/card/ann_jump.mp4", duration: 120, exit_time: 20, deploy_time: 75, trim_in: 17, trim_out: 90, trimmed_by_hand: true,
      order: 0,
    });
    useAppStore.setState({
      selectedTrack: TRACK, musicTracks: [TRACK], importedVideos: [jump, clipOf(BEN, "skydive", { duration: 120, exit_time: 20 })],
    });
    const queued: { customerId?: string; trims: number[]; offset: number }[] = [];
    const queueRender = vi.fn(async (options: { customerId?: string } = {}) => {
      const own = app().importedVideos.find((c) => c.customer?.id === options.customerId && c.video_type === "skydive")!;
      const offset = (app().musicSync as { music_start_offset: number }).music_start_offset;
      queued.push({ customerId: options.customerId, trims: [own.trim_in!, own.trim_out!], offset });
      useAppStore.setState((state) => ({ renderQueue: [...state.renderQueue, rendered(`r_${options.customerId}`, ANN)] }));
    });
    useAppStore.setState({ queueRender } as never);
    const result = await app().autoEditAndQueueAllCustomers();
    // Ann's jump keeps 17–90 and the drop (20 s into the track) lands on her exit 3 s into the cut.
    expect(queued[0]).toEqual({ customerId: "c1", trims: [17, 90], offset: 17 });
    expect(queued[1].customerId).toBe("c2");
    expect(queued[1].trims).not.toEqual([17, 90]);
    expect(result.handTrimmed).toEqual(["Ann"]);
    expect(toasts()).toEqual([{ type: "success", message: "2 queued (1 kept as trimmed by hand: Ann)" }]);
  });

  it("reports 0 queued as an error when every customer fails, and goes on after each failure", async () => {
    useAppStore.setState({ selectedTrack: TRACK, importedVideos: [clipOf(ANN, "skydive"), clipOf(BEN, "skydive")] });
    const { queueRender } = standIns(["c1", "c2"]);
    await app().autoEditAndQueueAllCustomers();
    expect(queueRender).toHaveBeenCalledTimes(2);
    expect(toasts()).toEqual([{ type: "error", message: "0 queued, 2 failed: disk full" }]);
    expect(app().isBatchProcessing).toBe(false);
  });

  it.each([
    ["while another batch runs", { isBatchProcessing: true, importedVideos: [clipOf(ANN, "skydive")] }, "Wait for the current processing to finish"],
    ["without clips", { importedVideos: [] }, "No imported videos to process"],
    ["without any music", { importedVideos: [clipOf(ANN, "skydive")], selectedTrack: null, musicTracks: [] }, "No music tracks available — add one before batch processing"],
  ])("refuses to start %s", async (_, state, text) => {
    useAppStore.setState(state);
    const { queueRender } = standIns();
    expect(await app().autoEditAndQueueAllCustomers()).toEqual({ queued: 0, skipped: [], incomplete: [] });
    expect(queueRender).not.toHaveBeenCalled();
    expect(toasts()).toEqual([{ type: "error", message: text }]);
  });
});

describe("auto-edit and queue the current import", () => {
  it("cuts and queues the whole import with its progress, then clears the batch state", async () => {
    useAppStore.setState({ selectedTrack: TRACK, importedVideos: [clipOf(ANN, "skydive")] });
    const { autoEdit, queueRender, progress } = standIns();
    await app().autoEditAndQueueAll();
    expect(autoEdit).toHaveBeenCalledWith({ reason: "batchProcess" });
    expect(queueRender).toHaveBeenCalledWith();
    expect(progress).toEqual([{ current: 0, total: 1, currentName: "Current edit" }]);
    expect(app()).toMatchObject({ isBatchProcessing: false, batchProgress: null });
  });

  it.each([
    ["without a track", { importedVideos: [clipOf(ANN, "skydive")] }, "Select a music track before batch processing"],
    ["without a jump clip", { selectedTrack: TRACK, importedVideos: [clipOf(ANN, "landing")] }, "No skydive clips to process"],
  ])("refuses %s", async (_, state, text) => {
    useAppStore.setState(state);
    const { queueRender } = standIns();
    await app().autoEditAndQueueAll();
    expect(queueRender).not.toHaveBeenCalled();
    expect(toasts()).toEqual([{ type: "error", message: text }]);
  });

  it("says why a batch failed", async () => {
    useAppStore.setState({ selectedTrack: TRACK, importedVideos: [clipOf(ANN, "skydive")] });
    useAppStore.setState({ autoEdit: () => { throw new Error("no template"); } } as never);
    await app().autoEditAndQueueAll();
    expect(toasts()).toEqual([{ type: "error", message: "Batch processing failed: no template" }]);
    expect(app().isBatchProcessing).toBe(false);
  });
});

describe("Send All", () => {
  it("skips an invalid address with a toast and sends the three others one after another", async () => {
    const items: RenderQueueItem[] = [
      rendered("r1", ANN), rendered("r2", customer("c5", "Eve", "eve@nowhere")), rendered("r3", BEN),
      rendered("r4", customer("c6", "Gus", "gus@dz.test")), rendered("r5", customer("c7", "Hal", "")),
    ];
    withQueue(...items);
    const order: string[] = [];
    fakeBackend.answer("mark_video_complete", (args: Record<string, unknown>) => {
      order.push(String(args.customerId));
      expect(app().batchProgress?.total).toBe(3);
      return { customer: ANN, notification_enqueued: true, delivery_state: "notification_queued", retryable: false, delivery_error: null };
    });
    await app().sendAllReady();
    expect(order).toEqual(["c1", "c2", "c6"]);
    expect(toasts()).toEqual([{
      type: "error", message: "1 render skipped — invalid email address. Fix the address on the row and send individually.",
    }]);
    expect(itemOf("r2").sent_at).toBeUndefined();
    expect(itemOf("r5").sent_at).toBeUndefined();
    expect(app()).toMatchObject({ isBatchProcessing: false, batchProgress: null });
  });

  it("holds a customer delivered already for the operator, whose own Send then delivers again", async () => {
    const zoe = customer("c8", "Zoe", "zoe@dz.test");
    withQueue(
      rendered("r_before", ANN, { sent_at: "2026-06-01T10:06:00.000Z" }), rendered("r_again", ANN),
      rendered("r_ben", BEN), rendered("r_zoe1", zoe), rendered("r_zoe2", zoe),
      rendered("r_known", { ...customer("c9", "Kim", "kim@dz.test"), video_status: "delivered" }),
    );
    await app().sendAllReady();
    const completions = () => fakeBackend.callsOf("mark_video_complete").map((args) => [args.customerId, args.forceNotify]);
    expect(completions()).toEqual([["c2", false], ["c8", false]]);
    expect(itemOf("r_zoe2").sent_at).toBeUndefined();
    expect(toasts()).toContainEqual({
      type: "info", message: "3 customers have been delivered already — press Send on the row to deliver again.",
    });
    expect(await app().sendRender("r_again")).toBe(true);
    expect(completions().at(-1)).toEqual(["c1", true]);
  });

  it("leaves a render holding a clip under a second for the operator, and says so", async () => {
    withQueue(rendered("r_ann", ANN, { source_clips: [jumpClip({ trim_in: 12, trim_out: 12.1 })] }), rendered("r_ben", BEN));
    await app().sendAllReady();
    expect(fakeBackend.callsOf("mark_video_complete").map((args) => args.customerId)).toEqual(["c2"]);
    expect(toasts()).toContainEqual({ type: "info", message: "1 render holds a clip under 1 s — check it and press Send on the row." });
  });

  it("counts a send waiting for a free slot apart from the failed ones", async () => {
    const people = ["a", "b", "c"].map((id) => customer(id, id, `${id}@dz.test`));
    withQueue(...people.map((who) => rendered(`r_${who.id}`, who)), rendered("r_ann", ANN), rendered("r_dup", people[0]));
    const held = deferred<UploadResult>();
    fakeBackend.answer("upload_video", () => held.promise);
    for (const who of people) void app().sendRender(`r_${who.id}`);
    await settle();
    await app().sendAllReady();
    expect(toasts().at(-1)).toEqual({
      type: "error", message: "Sent 0, failed 1, 1 waiting for a free upload slot. Check queue for details.",
    });

    // The waiting one goes out by itself once a slot frees.
    held.resolve({ success: true, video_url: "https://media.test/v.mp4" });
    await settle();
    expect(itemOf("r_ann").sent_at).toBeDefined();
  });
});
