// What a copied card becomes once an import is loaded: the automatic append
// to the day, the combine into the edit (with its QR and name rules), and
// the "Open" of a card row.
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { useAppStore } from "../core/app_store";
import { fakeBackend } from "../core/testing/fake_backend";
import type { CardMonitor } from "../cards/card_monitor";
import { completedIngestKey } from "../cards/card_rules";
import { cardStore } from "../cards/card_state";
import { COMPLETED_INGESTS_KEY, readCompletedIngests } from "../cards/card_storage";
import type { CardRow } from "../cards/card_types";
import { autoAppendCards, combineCardIntoEdit, confirmCombineCard, openCard } from "./card_actions";
import { cardBatchLabels } from "./card_batch_labels";
import { rerunAutoEditForSecondCard } from "./panel_actions";
import { ANA, clip, copiedRow, customer, putRows, quietMonitor, rowOf, stopCardMonitor, toasts } from "./testing/import_seed";

const CARD = "/media/op/CARD2";
let monitor: CardMonitor;
let processAllVideos: ReturnType<typeof vi.fn>;

/** A card whose copy exists on disk (the fake core knows its first file). */
function presentCard(changes: Partial<CardRow> = {}): CardRow {
  const row = copiedRow(CARD, "CARD2", changes);
  for (const video of row.videos ?? []) fakeBackend.files.set(video.path, 2048);
  return row;
}

function loadImport(customerId?: string) {
  const owner = customerId ? { customer: customer(customerId, "Ana Lima") } : {};
  useAppStore.setState({
    importedVideos: [clip("A.MP4", { import_batch: "batch-1", ...owner })], importBatchId: "batch-1", importSource: "CARD1 safe copy",
    customer: customerId ? customer(customerId, "Ana Lima") : null,
  });
}

beforeEach(() => {
  vi.spyOn(console, "warn").mockImplementation(() => {});
  vi.spyOn(console, "log").mockImplementation(() => {});
  monitor = quietMonitor();
  processAllVideos = vi.fn(async () => {});
  useAppStore.setState({ processAllVideos });
});

afterEach(() => {
  stopCardMonitor(monitor);
  vi.restoreAllMocks();
});

describe("automatic append", () => {
  it("appends a verified card to the day once, and says so", async () => {
    loadImport();
    const row = presentCard();
    localStorage.setItem(COMPLETED_INGESTS_KEY, JSON.stringify([{ key: completedIngestKey(CARD, row.ingestToken), drivePath: CARD }]));
    putRows(row);
    await autoAppendCards();
    const state = useAppStore.getState();
    expect(state.importedVideos.map((video) => video.path)).toEqual(["/footage/A.MP4", row.videos![0].path]);
    expect([state.wasDayImport, state.importSource]).toEqual([true, "CARD2 safe copy"]);
    expect(rowOf(CARD)).toMatchObject({ status: "opened", message: "Added to the current day automatically. Card is safe to remove." });
    expect(toasts()).toEqual(["success: CARD2 added to the day automatically."]);
    // The record stays, marked used: after a sign-in or a restart the card is known as copied and in the day.
    expect(readCompletedIngests()).toEqual([expect.objectContaining({ drivePath: CARD, usedAt: expect.any(String) })]);
    // A later evaluation leaves the card alone: it is loaded now, and was tried.
    putRows({ ...rowOf(CARD), status: "ready" });
    await autoAppendCards();
    expect(toasts()).toHaveLength(1);
  });

  it("a card whose QR names the customer being edited joins the day too", async () => {
    loadImport(ANA.id);
    putRows(presentCard({ customerId: ANA.id, customerName: ANA.name }));
    await autoAppendCards();
    expect(useAppStore.getState().importedVideos).toHaveLength(2);
    expect(rowOf(CARD)).toMatchObject({ status: "opened", message: "Added to the current day automatically. Card is safe to remove." });
  });

  it("never adds again a card whose footage went to the queue with its customer", async () => {
    const row = presentCard();
    useAppStore.setState({
      importedVideos: [clip("Z.MP4", { customer: customer("c9", "Zoe") })],
      renderQueue: [{ id: "r1", status: "Complete", source_clips: [{ path: row.videos![0].path }] } as never],
    });
    putRows(row);
    await autoAppendCards();
    expect(useAppStore.getState().importedVideos.map((video) => video.filename)).toEqual(["Z.MP4"]);
    expect(rowOf(CARD).status).toBe("ready");
  });

  it("combines such a card on its own under the harness, once", async () => {
    loadImport(ANA.id);
    cardStore.setState({ harnessCombiMode: "handcam" });
    putRows(presentCard({ customerId: ANA.id, customerName: ANA.name }));
    await autoAppendCards();
    const added = useAppStore.getState().importedVideos.find((video) => video.path.startsWith("/data/imports/CARD2/"));
    expect(added?.camera_source).toBe("handcam");
    expect(rowOf(CARD)).toMatchObject({ status: "opened", message: "Combined into the current edit. Card is safe to remove." });
    expect(processAllVideos).toHaveBeenCalledTimes(1);
    await autoAppendCards();
    expect(processAllVideos).toHaveBeenCalledTimes(1);
  });

  it("tries again after a busy answer, and never while a pass runs", async () => {
    loadImport();
    putRows(presentCard());
    useAppStore.setState({ isProcessing: true });
    await autoAppendCards();
    expect(cardStore.getState().autoAppendTried).toEqual([]);
    // The store refuses (a render queueing slipped in); the key is forgotten so a later change retries.
    useAppStore.setState({ isProcessing: false });
    const appendDayImportBatch = vi.fn(async () => "busy" as const);
    useAppStore.setState({ appendDayImportBatch });
    await autoAppendCards();
    expect(appendDayImportBatch).toHaveBeenCalledTimes(1);
    expect(cardStore.getState().autoAppendTried).toEqual([]);
    expect(rowOf(CARD).status).toBe("ready");
    await autoAppendCards();
    expect(appendDayImportBatch).toHaveBeenCalledTimes(2);
  });

  it("marks a card whose copy vanished as failed instead of appending it", async () => {
    loadImport();
    const row = copiedRow(CARD, "CARD2");
    localStorage.setItem(COMPLETED_INGESTS_KEY, JSON.stringify([{ key: completedIngestKey(CARD, row.ingestToken), drivePath: CARD }]));
    putRows(row);
    await autoAppendCards();
    expect(rowOf(CARD)).toMatchObject({
      status: "failed", message: "Safe copy no longer on disk — re-insert this card to import it.", safeToRemove: true,
    });
    expect(useAppStore.getState().importedVideos).toHaveLength(1);
    expect(readCompletedIngests()).toEqual([]);
  });

  it("skips rows resumed from disk, still copying or without videos", async () => {
    loadImport();
    putRows(presentCard({ resumedFromDisk: true }));
    await autoAppendCards();
    putRows(presentCard({ videos: [{ ...presentCard().videos![0], safe_copy_verified: false }] }));
    await autoAppendCards();
    putRows(presentCard({ videos: [] }));
    await autoAppendCards();
    expect(useAppStore.getState().importedVideos).toHaveLength(1);
  });
});

describe("combining a card into the edit", () => {
  it("a name match replaces the hand-entered customer on all of its clips", async () => {
    const typed = customer("manual_1", "Ana  Lima", { email: "ana@typed.test" });
    useAppStore.setState({
      importedVideos: [clip("A.MP4", { customer: typed }), clip("B.MP4", { customer: typed }), clip("C.MP4", { customer: ANA })],
      customer: typed, filmingModeByCustomer: { manual_1: "outside" },
    });
    const row = presentCard({ customerId: "cus-manifest", customerName: "ana lima" });
    putRows(row);
    cardStore.setState({ pendingCard: row, combineConfirmOpen: true });
    await confirmCombineCard();
    const state = useAppStore.getState();
    expect(state.customer).toMatchObject({ id: "cus-manifest", name: "ana lima", email: "ana@typed.test", video_status: "editing" });
    expect(state.importedVideos.slice(0, 3).map((video) => video.customer?.id)).toEqual(["cus-manifest", "cus-manifest", ANA.id]);
    expect(state.filmingModeByCustomer["cus-manifest"]).toBeDefined();
    expect([cardStore.getState().pendingCard, cardStore.getState().combineConfirmOpen]).toEqual([null, false]);
    expect(rowOf(CARD).status).toBe("opened");
  });

  it("keeps hand trims, shows the banner, and the re-run brings the new card in", async () => {
    useAppStore.setState({
      importedVideos: [clip("A.MP4", { customer: ANA, trim_in: 2, trim_out: 9, import_batch: "batch-1" })],
      importBatchId: "batch-1", importSource: "CARD1 safe copy", customer: ANA,
    });
    const autoEdit = vi.fn();
    useAppStore.setState({ autoEdit });
    await combineCardIntoEdit(presentCard());
    const state = useAppStore.getState();
    const added = state.importedVideos.filter((video) => video.import_batch === state.importBatchId);
    expect(added.map((video) => video.included)).toEqual([false]);
    expect(cardStore.getState().secondCardBanner).toBe(true);
    expect(cardBatchLabels.getState().labels).toMatchObject({ "batch-1": "CARD1 safe copy", [state.importBatchId]: "CARD2" });
    rerunAutoEditForSecondCard();
    expect(useAppStore.getState().importedVideos.every((video) => video.included !== false)).toBe(true);
    expect(autoEdit).toHaveBeenLastCalledWith({ reason: "operatorRecut", replaceHandTrims: true });
  });

  it("reports a busy store on the row and as a toast", async () => {
    loadImport(ANA.id);
    useAppStore.setState({ isQueueingRender: true });
    const row = presentCard();
    putRows(row);
    await combineCardIntoEdit(row);
    const text = "Couldn't combine CARD2: another processing step was running. Open the card to try again.";
    expect(rowOf(CARD)).toMatchObject({ status: "ready", message: text });
    expect(toasts()).toEqual([`error: ${text}`]);
  });
});

describe("opening a card", () => {
  it("only marks a card whose clips are all loaded as opened", async () => {
    const row = presentCard();
    useAppStore.setState({ importedVideos: [...row.videos!] });
    putRows(row);
    await openCard(row);
    expect(rowOf(CARD)).toMatchObject({ status: "opened", message: "Already loaded in Sorvane. Card is safe to remove." });
    expect(cardStore.getState().pendingCard).toBeNull();
  });

  it("asks first while an import is loaded", async () => {
    loadImport();
    const row = presentCard();
    putRows(row);
    await openCard(row);
    expect(cardStore.getState().pendingCard).toEqual(row);
    expect(useAppStore.getState().importedVideos).toHaveLength(1);
  });

  it("loads the verified copy when nothing is loaded", async () => {
    const row = presentCard({ photos: ["/data/imports/CARD2/P.JPG"] });
    putRows(row);
    await openCard(row);
    const state = useAppStore.getState();
    expect(state.importedVideos.map((video) => video.path)).toEqual([row.videos![0].path]);
    expect([state.importedPhotos, state.importPath, state.importSource]).toEqual([
      ["/data/imports/CARD2/P.JPG"], "/data/imports/CARD2", "CARD2 safe copy",
    ]);
    expect(processAllVideos).toHaveBeenCalledTimes(1);
    expect(rowOf(CARD)).toMatchObject({ status: "opened", message: "Loaded in Sorvane. Card is safe to remove." });
  });
});

describe("automatic append and the card's QR probe", () => {
  it("waits for a running probe, then the card joins the day knowing whose it is", async () => {
    loadImport(ANA.id);
    const row = presentCard();
    let answer!: () => void;
    const probe = new Promise<void>((resolve) => {
      answer = resolve;
    });
    cardStore.setState({ cardProbes: { [row.ingestToken!]: probe } });
    putRows(row);
    await autoAppendCards();
    expect(useAppStore.getState().importedVideos).toHaveLength(1);
    // The probe names the customer being edited, then ends.
    putRows({ ...row, customerId: ANA.id, customerName: ANA.name });
    answer();
    await vi.waitFor(() => expect(rowOf(CARD).status).toBe("opened"));
    expect(useAppStore.getState().importedVideos).toHaveLength(2);
  });

  it("a probe that finds nothing lets the card join the day", async () => {
    loadImport(ANA.id);
    const row = presentCard();
    cardStore.setState({ cardProbes: { [row.ingestToken!]: Promise.resolve() } });
    putRows(row);
    await autoAppendCards();
    await vi.waitFor(() => expect(rowOf(CARD).status).toBe("opened"));
    expect(useAppStore.getState().importedVideos).toHaveLength(2);
  });
});
