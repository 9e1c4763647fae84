// The card monitor against the fake core: polls, rows, automatic copies,
// copy events, resume and storage safety, on fake timers.
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { useAppStore } from "../core/app_store";
import { authStore } from "../core/auth_store";
import type { CopiedMediaFile, RemovableDrive, VideoInfo } from "../core/backend_records";
import { deferred, fakeBackend } from "../core/testing/fake_backend";
import type { ImportedClip } from "../workflow/imported_clip";
import type { CardIngest } from "./card_ingest";
import { DRIVE_POLL_MS, startCardMonitor, stopCardMonitor, type CardMonitor } from "./card_monitor";
import { newIngestToken } from "./card_rules";
import { cardStore } from "./card_state";
import {
  BACKUP_ENABLED_KEY, BACKUP_ROOT_KEY, COMPLETED_INGESTS_KEY, FINGERPRINTS_V2_KEY, FINGERPRINTS_V3_KEY,
  markCompletedIngestUsed, readCompletedIngests, recordCompletedIngest, recordIngestedFingerprint, removeCompletedIngest,
} from "./card_storage";
import type { CompletedIngest } from "./card_types";

const drive = (name: string, changes: Partial<RemovableDrive> = {}): RemovableDrive => ({
  path: `/media/op/${name}`, name, is_camera_card: true, video_count: 2, photo_count: 0, media_bytes: 4096, ...changes,
});
const CARD1 = drive("CARD1");
const CARD2 = drive("CARD2", { video_count: 0, photo_count: 3 });

let monitor: CardMonitor;
let ingest: { importFromDrive: ReturnType<typeof vi.fn>; maybeStartCardProbe: ReturnType<typeof vi.fn> };
let pickFolder: ReturnType<typeof vi.fn>;

/** Lets the fake core answer and the monitor apply what it got. */
const settle = () => vi.advanceTimersByTimeAsync(0);
async function nextPoll(...drives: RemovableDrive[]) {
  fakeBackend.drives = drives;
  await vi.advanceTimersByTimeAsync(DRIVE_POLL_MS);
}
async function startWith(...drives: RemovableDrive[]) {
  fakeBackend.drives = drives;
  monitor = startCardMonitor({ ingest: ingest as CardIngest, pickFolder });
  await settle();
}
const rows = () => cardStore.getState().cardRows;
const toasts = () => useAppStore.getState().notifications.map((toast) => `${toast.type}: ${toast.message}`);
const logLines = () => fakeBackend.callsOf("log_frontend").map((args) => `${args.level}: ${args.message}`);
const monitorRows = () => useAppStore.getState().cardMonitorRows.map((row) => `${row.name}: ${row.statusLabel}`);
const store = (key: string, value: unknown) => localStorage.setItem(key, JSON.stringify(value));

/** An ingest that claims the card with a fresh run, as the real one starts. */
function ingestClaimsCard() {
  ingest.importFromDrive.mockImplementation(async (card: RemovableDrive, running: CardMonitor) => {
    running.updateCardRow(card.path, {
      driveName: card.name, ingestToken: newIngestToken(card.path), status: "scanning", message: `Scanning ${card.name}...`,
    });
  });
}

const completed = (name: string, dropzoneId: unknown, changes: Partial<CompletedIngest> = {}): CompletedIngest => ({
  key: `/media/op/${name}::tok-${name}`, dropzoneId: dropzoneId as string, drivePath: `/media/op/${name}`, driveName: name,
  ingestToken: `tok-${name}`, localDir: `/data/imports/${name}`, videos: [{ path: `/data/imports/${name}/A.MP4` }],
  completedAt: 1, ...changes,
});

beforeEach(() => {
  vi.useFakeTimers();
  vi.spyOn(console, "error").mockImplementation(() => {});
  vi.spyOn(console, "warn").mockImplementation(() => {});
  ingest = { importFromDrive: vi.fn(async () => {}), maybeStartCardProbe: vi.fn() };
  pickFolder = vi.fn(async () => null);
  authStore.setState({ user: { email: "op@dz.test", dropzone_id: 7 }, isAuthenticated: true });
});

afterEach(() => {
  stopCardMonitor(monitor);
  vi.useRealTimers();
  vi.restoreAllMocks();
});

describe("drive poll", () => {
  it("polls at start and every 5 s, and logs the drive list only when it changes", async () => {
    await startWith(CARD1, drive("USB", { is_camera_card: false }));
    await nextPoll(CARD1, drive("USB", { is_camera_card: false }));
    await nextPoll();
    await nextPoll();
    expect(fakeBackend.callsOf("detect_removable_drives")).toHaveLength(4);
    expect(logLines().filter((line) => line.includes("drive poll"))).toEqual([
      "info: drive poll: /media/op/CARD1*,/media/op/USB", "info: drive poll: none",
    ]);
    stopCardMonitor(monitor);
    await nextPoll(CARD1);
    expect(fakeBackend.callsOf("detect_removable_drives")).toHaveLength(4);
  });

  it("keeps the last drive list when detection fails", async () => {
    await startWith(CARD1);
    fakeBackend.fail("detect_removable_drives", "Drive detection task failed: boom");
    await nextPoll();
    expect(cardStore.getState().detectedDrives).toEqual([CARD1]);
    expect(cardStore.getState().isDetectingDrives).toBe(false);
    expect(console.error).toHaveBeenCalledWith("Failed to detect drives:", "Drive detection task failed: boom");
  });

  it("drops an older poll's answer that arrives after a newer one", async () => {
    await startWith(CARD1);
    monitor.updateCardRow(CARD1.path, { status: "ready", message: "Card formatted. Safe to pull.", safeToRemove: true });
    const answers = [deferred<RemovableDrive[]>(), deferred<RemovableDrive[]>()];
    let asked = 0;
    fakeBackend.answer("detect_removable_drives", () => answers[asked++].promise);
    // The periodic poll starts while the card is still there; the format's
    // own poll starts after the card went and answers first.
    await vi.advanceTimersByTimeAsync(DRIVE_POLL_MS);
    const afterFormat = monitor.pollDrives();
    await settle();
    answers[1].resolve([]);
    await afterFormat;
    answers[0].resolve([CARD1]);
    await settle();
    expect(cardStore.getState().detectedDrives).toEqual([]);
    expect(rows()[CARD1.path]?.message).toBe("Card formatted. Safe to pull.");
    expect(cardStore.getState().isDetectingDrives).toBe(false);
    // The next poll sees the card come back as a new card.
    fakeBackend.answer("detect_removable_drives", () => [CARD1]);
    await nextPoll(CARD1);
    expect(rows()[CARD1.path]).toBeUndefined();
  });
});

describe("rows across polls", () => {
  it("drops a settled row when its card comes back, and keeps rows a copy works on", async () => {
    await startWith();
    monitor.updateCardRow(CARD1.path, { driveName: "CARD1", status: "ready", ingestToken: "t1", safeToRemove: true });
    monitor.updateCardRow(CARD2.path, { driveName: "CARD2", status: "copying", ingestToken: "t2" });
    cardStore.setState({ cardProbes: { t1: Promise.resolve() }, probedCustomers: { t1: null, t2: null } });
    await nextPoll(CARD1, CARD2);
    expect(Object.keys(rows())).toEqual([CARD2.path]);
    expect(cardStore.getState().probedCustomers).toEqual({ t2: null });
    expect(cardStore.getState().cardProbes).toEqual({});
    // Pulled during its copy: the row stays.
    await nextPoll();
    expect(rows()[CARD2.path].status).toBe("copying");
  });

  it("guards rows by their ingest run", async () => {
    await startWith();
    monitor.updateCardRow(CARD1.path, { status: "copying" }, "t-old");
    expect(rows()[CARD1.path]).toBeUndefined();
    monitor.updateCardRow(CARD1.path, { ingestToken: "t-new", status: "copying", progress: 40, backupProgress: 5 });
    expect(rows()[CARD1.path]).toMatchObject({ driveName: "CARD1", message: "", safeToRemove: false });
    monitor.updateCardRow(CARD1.path, { status: "failed", message: "late" }, "t-old");
    expect(rows()[CARD1.path].status).toBe("copying");

    const setStatus = monitor.cardStatusSetter(CARD1, "t-new");
    setStatus("copying", "Copying");
    expect(rows()[CARD1.path]).toMatchObject({ progress: 40, backupProgress: 5 });
    setStatus("failed", "Copy failed: disk full");
    expect(rows()[CARD1.path]).toEqual({
      drivePath: CARD1.path, driveName: "CARD1", ingestToken: "t-new", status: "failed",
      message: "Copy failed: disk full", safeToRemove: false,
    });
  });
});

describe("automatic copy of a new card", () => {
  it("announces a new card once and starts its copy", async () => {
    await startWith(CARD1);
    expect(toasts()).toEqual(["info: Card CARD1 detected — copying into Sorvane automatically"]);
    expect(ingest.importFromDrive).toHaveBeenCalledTimes(1);
    expect(ingest.importFromDrive.mock.calls[0][0]).toEqual(CARD1);
    await nextPoll(CARD1);
    await nextPoll();
    await nextPoll(CARD1);
    expect(ingest.importFromDrive).toHaveBeenCalledTimes(1);
    // The same slot with other media is another card.
    await nextPoll(drive("CARD1", { video_count: 3 }));
    expect(ingest.importFromDrive).toHaveBeenCalledTimes(2);
  });

  it.each([
    ["copied in an earlier run (v3)", () => store(FINGERPRINTS_V3_KEY, { "/media/op/CARD1": ["X", "CARD1:2v:0p:4096b"] }), 0],
    ["copied by an older version (v2)", () => store(FINGERPRINTS_V2_KEY, { "/media/op/CARD1": "CARD1:2v:0p:4096b" }), 0],
    ["copied before with other media", () => store(FINGERPRINTS_V3_KEY, { "/media/op/CARD1": ["CARD1:1v:0p:10b"] }), 1],
    ["stored fingerprints unreadable", () => localStorage.setItem(FINGERPRINTS_V3_KEY, "{oops"), 1],
    ["its copy resumed from disk", () => store(COMPLETED_INGESTS_KEY, [completed("CARD1", 7)]), 1],
    ["resumed and copied before", () => {
      store(COMPLETED_INGESTS_KEY, [completed("CARD1", 7)]);
      store(FINGERPRINTS_V3_KEY, { "/media/op/CARD1": ["CARD1:2v:0p:4096b"] });
    }, 0, "Safe to pull"],
  ])("a card %s", async (_, given, copies, shown = "Detected — open Import to copy") => {
    given();
    await startWith(CARD1);
    expect(ingest.importFromDrive).toHaveBeenCalledTimes(copies);
    expect(toasts()).toHaveLength(copies);
    // A card known only by its fingerprint has no copy to offer; one with its copy's record is copied.
    if (copies === 0) expect(monitorRows()).toEqual([`CARD1: ${shown}`]);
  });

  it("leaves a card that has a row of its own run", async () => {
    ingestClaimsCard();
    await startWith(CARD1);
    await nextPoll(drive("CARD1", { video_count: 5 }));
    expect(ingest.importFromDrive).toHaveBeenCalledTimes(1);
  });

  it("asks for a backup folder once instead of copying", async () => {
    localStorage.setItem(BACKUP_ENABLED_KEY, "true");
    await startWith(CARD1, CARD2, drive("EMPTY", { video_count: 0 }), drive("USB", { is_camera_card: false }));
    await nextPoll(CARD1, CARD2);
    expect(toasts()).toEqual([
      "error: Card CARD1 detected — choose an SSD backup folder (or turn off Backup to SSD), then press Import from CARD1",
      "error: Card CARD2 detected — choose an SSD backup folder (or turn off Backup to SSD), then press Import from CARD2",
    ]);
    expect(ingest.importFromDrive).not.toHaveBeenCalled();
  });
});

describe("copy events", () => {
  const progress = (jobId: string, file = "GX010001.MP4") => ({
    job_id: jobId, progress: 41.6, copied_bytes: 416, total_bytes: 1000, file_index: 1, total_files: 2,
    current_file: file, bytes_per_second: 2048,
  });
  const copiedFile = (name: string, verified = true): CopiedMediaFile => ({
    source_path: `${CARD1.path}/DCIM/${name}`, path: `/data/imports/card1/${name}`, filename: name,
    source_size_bytes: 500, size_bytes: 500, verified, mtime_preserved: true,
  });
  const cardClip = (name: string): ImportedClip => ({ path: `${CARD1.path}/DCIM/${name}`, filename: name, size_bytes: 1 });

  beforeEach(async () => {
    store(FINGERPRINTS_V3_KEY, { [CARD1.path]: ["CARD1:2v:0p:4096b"] });
    await startWith(CARD1);
    monitor.updateCardRow(CARD1.path, {
      driveName: "CARD1", ingestToken: "run-1", status: "copying", localDir: "/data/imports/card1",
      videos: [cardClip("A.MP4"), cardClip("B.MP4")],
    });
  });

  it("shows the copy's and the backup's progress on the run's row", async () => {
    const copy = monitor.registerCopyJob(CARD1.path, "copy", "run-1");
    const backup = monitor.registerCopyJob(CARD1.path, "backup", "run-1");
    expect(copy).toMatch(/^copy:\/media\/op\/CARD1:\d+:[0-9a-z]{6}$/);
    fakeBackend.emitCopyProgress(progress(copy));
    fakeBackend.emitCopyProgress(progress(backup, "GX010002.MP4"));
    expect(rows()[CARD1.path]).toMatchObject({
      progress: 42, copiedBytes: 416, totalBytes: 1000, currentFile: "GX010001.MP4", fileIndex: 1, totalFiles: 2,
      bytesPerSecond: 2048, backupProgress: 42, backupCurrentFile: "GX010002.MP4", message: "Backing up GX010002.MP4",
    });
    expect(useAppStore.getState().cardMonitorRows).toEqual([expect.objectContaining({
      key: `${CARD1.path}::run-1`, statusLabel: "Copying into Sorvane", active: true, progress: 42, backupProgress: null,
    })]);
  });

  it("shows the read-back of the copies on the row being formatted", async () => {
    const check = { ...progress(`verify:${CARD1.path}`), progress: 37.4 };
    fakeBackend.emitCopyProgress(check);
    expect(rows()[CARD1.path].progress).toBeUndefined();
    monitor.cardStatusSetter(CARD1, "run-1")("formatting", "Formatting CARD1...");
    expect(useAppStore.getState().cardMonitorRows[0]).toMatchObject({ statusLabel: "Formatting card", progress: null });
    fakeBackend.emitCopyProgress(check);
    expect(rows()[CARD1.path]).toMatchObject({
      status: "formatting", progress: 37, currentFile: "GX010001.MP4", fileIndex: 1, totalFiles: 2,
      message: "Checking the copies before formatting CARD1: GX010001.MP4",
    });
    expect(useAppStore.getState().cardMonitorRows).toEqual([expect.objectContaining({
      statusLabel: "Formatting card", active: true, progress: 37,
    })]);
  });

  it("ignores events of unknown jobs, released jobs and older runs", async () => {
    const before = rows()[CARD1.path];
    const old = monitor.registerCopyJob(CARD1.path, "copy", "run-0");
    const released = monitor.registerCopyJob(CARD1.path, "copy", "run-1");
    monitor.releaseCopyJob(released);
    for (const id of ["copy:unknown", old, released]) {
      fakeBackend.emitCopyProgress(progress(id));
      fakeBackend.emitCopyFileComplete({ job_id: id, file: copiedFile("A.MP4") });
    }
    expect(rows()[CARD1.path]).toBe(before);
    expect(ingest.maybeStartCardProbe).not.toHaveBeenCalledWith(expect.anything(), expect.anything(), "run-1", expect.anything());
  });

  it("switches the row's, the import's and the editor's clip to each verified copy", async () => {
    useAppStore.setState({
      importedVideos: [cardClip("A.MP4"), { ...cardClip("A.MP4"), trim_in: 4 }, cardClip("B.MP4")],
      video: { id: `${CARD1.path}/DCIM/A.MP4`, path: `${CARD1.path}/DCIM/A.MP4`, filename: "A.MP4" } as VideoInfo,
    });
    const copy = monitor.registerCopyJob(CARD1.path, "copy", "run-1");
    fakeBackend.emitCopyFileComplete({ job_id: copy, file: copiedFile("A.MP4", false) });
    fakeBackend.emitCopyFileComplete({ job_id: monitor.registerCopyJob(CARD1.path, "backup", "run-1"), file: copiedFile("A.MP4") });
    expect(ingest.maybeStartCardProbe).not.toHaveBeenCalled();
    fakeBackend.emitCopyFileComplete({ job_id: copy, file: copiedFile("A.MP4") });

    expect(ingest.maybeStartCardProbe).toHaveBeenCalledWith(copiedFile("A.MP4"), CARD1.path, "run-1", monitor);
    const relinked = { path: "/data/imports/card1/A.MP4", original_path: `${CARD1.path}/DCIM/A.MP4`, safe_copy_verified: true, size_bytes: 500 };
    expect(rows()[CARD1.path].videos).toEqual([
      { ...cardClip("A.MP4"), ...relinked, safe_copy_dir: "/data/imports/card1" }, cardClip("B.MP4"),
    ]);
    const app = useAppStore.getState();
    expect(app.importedVideos).toEqual([
      { ...cardClip("A.MP4"), ...relinked, safe_copy_dir: "/data/imports/card1" },
      { ...cardClip("A.MP4"), ...relinked, safe_copy_dir: "/data/imports/card1", trim_in: 4 },
      cardClip("B.MP4"),
    ]);
    expect(app.video).toEqual({ id: "/data/imports/card1/A.MP4", path: "/data/imports/card1/A.MP4", filename: "A.MP4" });
  });

  it("leaves a newer run's row alone but still relinks the import", async () => {
    const copy = monitor.registerCopyJob(CARD1.path, "copy", "run-0");
    useAppStore.setState({ importedVideos: [cardClip("A.MP4")] });
    fakeBackend.emitCopyFileComplete({ job_id: copy, file: copiedFile("A.MP4") });
    expect(rows()[CARD1.path].videos![0].path).toBe(`${CARD1.path}/DCIM/A.MP4`);
    expect(useAppStore.getState().importedVideos[0].path).toBe("/data/imports/card1/A.MP4");
  });

  it("stops listening when it stops", async () => {
    expect(fakeBackend.listenerCount("media-copy-progress")).toBe(1);
    stopCardMonitor(monitor);
    await settle();
    expect(fakeBackend.listenerCount("media-copy-progress")).toBe(0);
    expect(fakeBackend.listenerCount("media-copy-file-complete")).toBe(0);
  });
});

describe("resume at start", () => {
  it("keeps only this dropzone's copies, removes the rest from storage and offers them again", async () => {
    store(COMPLETED_INGESTS_KEY, [
      completed("CARD1", 7, { customerName: "Ana", customerId: "c1" }),
      completed("OTHER", 8),
      completed("OLD", undefined),
      completed("CARD2", "7", { localDir: undefined }),
      completed("CARD3", 7, { ingestToken: "first" }),
      completed("CARD3", 7, { key: "/media/op/CARD3::second", ingestToken: "second", photos: ["/p.jpg"] }),
    ]);
    await startWith();
    expect(JSON.parse(localStorage.getItem(COMPLETED_INGESTS_KEY)!).map((r: CompletedIngest) => r.driveName))
      .toEqual(["CARD1", "CARD2", "CARD3", "CARD3"]);
    expect(logLines()).toContain("warn: [FP-1] dropped 2 completed-ingest record(s) from another/unstamped dropzone");
    expect(Object.values(rows()).map((row) => [row.driveName, row.ingestToken, row.photos])).toEqual([
      ["CARD1", "tok-CARD1", []], ["CARD3", "second", ["/p.jpg"]],
    ]);
    expect(rows()["/media/op/CARD1"]).toMatchObject({
      status: "ready", message: "Verified copy from CARD1 — Open to resume.", safeToRemove: true, progress: 100,
      localDir: "/data/imports/CARD1", customerName: "Ana", customerId: "c1", resumedFromDisk: true,
    });
    expect(monitorRows()).toEqual(["CARD1: Safe to pull", "CARD3: Safe to pull"]);
  });

  // Signing out and in again (or a restart) starts the monitor afresh: a
  // card whose copy joined the day today is still known as copied.
  it("a copy used today comes back in the day and is never copied again; one used on an earlier day is forgotten", async () => {
    const today = Date.now();
    const fingerprint = "CARD1:2v:0p:4096b";
    store(FINGERPRINTS_V3_KEY, { [CARD1.path]: [fingerprint] });
    store(COMPLETED_INGESTS_KEY, [
      completed("CARD1", 7, { completedAt: today, usedAt: new Date(today).toISOString(), fingerprint }),
      completed("CARD2", 7, { completedAt: today, usedAt: new Date(today).toISOString(), fingerprint: "CARD2:0v:3p:4096b" }),
      completed("GONE", 7, { usedAt: "2026-01-01T10:00:00Z" }),
    ]);
    useAppStore.setState({ importedVideos: [{ path: "/data/imports/CARD1/A.MP4", filename: "A.MP4" }] });
    await startWith(CARD1);
    expect(readCompletedIngests().map((record) => record.driveName)).toEqual(["CARD1", "CARD2"]);
    expect(rows()[CARD1.path]).toMatchObject({ status: "opened", resumedFromDisk: true, fingerprint, safeToRemove: true });
    // CARD2 is out and its copy not loaded: it is listed as copied, to open again.
    expect(monitorRows()).toEqual(["CARD1: In the day · safe to pull", "CARD2: Safe to pull"]);
    await nextPoll(CARD1);
    expect(ingest.importFromDrive).not.toHaveBeenCalled();
    expect(toasts()).toEqual([]);
  });

  it("a card in the slot that holds other footage than its copied record is a new card", async () => {
    const today = Date.now();
    store(COMPLETED_INGESTS_KEY, [completed("CARD1", 7, { completedAt: today, usedAt: new Date(today).toISOString(), fingerprint: "CARD1:1v:0p:10b" })]);
    ingestClaimsCard();
    fakeBackend.drives = [CARD1];
    monitor = startCardMonitor({ ingest: ingest as CardIngest, pickFolder });
    expect(monitorRows()).toEqual(["CARD1: Safe to pull"]);
    await settle();
    expect(ingest.importFromDrive).toHaveBeenCalledTimes(1);
  });

  it("changes nothing while the signed-in user has no dropzone", async () => {
    authStore.setState({ user: { email: "op@dz.test" } });
    store(COMPLETED_INGESTS_KEY, [completed("OTHER", 8)]);
    await startWith();
    expect(JSON.parse(localStorage.getItem(COMPLETED_INGESTS_KEY)!)).toHaveLength(1);
    expect(rows()).toEqual({});
  });
});

describe("what the monitor publishes", () => {
  it("rewrites the monitor rows only when something shown changed", async () => {
    store(FINGERPRINTS_V3_KEY, { [CARD1.path]: ["CARD1:2v:0p:4096b"] });
    await startWith(CARD1);
    const writes: unknown[] = [];
    const unsubscribe = useAppStore.subscribe((state, before) => {
      if (state.cardMonitorRows !== before.cardMonitorRows) writes.push(state.cardMonitorRows);
    });
    await nextPoll(CARD1);
    await nextPoll(CARD1);
    monitor.updateCardRow(CARD1.path, { driveName: "CARD1", status: "copying", ingestToken: "r", bytesPerSecond: 5 });
    monitor.updateCardRow(CARD1.path, { bytesPerSecond: 9 });
    unsubscribe();
    expect(writes).toHaveLength(1);
    expect(monitorRows()).toEqual(["CARD1: Copying into Sorvane"]);
  });

  it("publishes the storage-safety switches and their actions while running", async () => {
    pickFolder.mockResolvedValueOnce(null).mockResolvedValueOnce("/mnt/ssd/backups");
    await startWith();
    const actions = () => useAppStore.getState().storageSafetyActions!;
    const safety = () => useAppStore.getState().storageSafety;
    expect(safety()).toEqual({ backupEnabled: false, backupRootLabel: null, formatCard: false });
    actions().toggleBackup();
    expect([safety()?.backupEnabled, localStorage.getItem(BACKUP_ENABLED_KEY)]).toEqual([true, "true"]);
    actions().toggleBackup();
    expect(localStorage.getItem(BACKUP_ENABLED_KEY)).toBe("false");
    await actions().chooseFolder();
    expect(safety()).toEqual({ backupEnabled: false, backupRootLabel: null, formatCard: false });
    await actions().chooseFolder();
    expect(pickFolder).toHaveBeenLastCalledWith("Select SSD backup folder");
    expect(safety()).toEqual({ backupEnabled: true, backupRootLabel: "/mnt/ssd/backups", formatCard: false });
    expect([localStorage.getItem(BACKUP_ROOT_KEY), localStorage.getItem(BACKUP_ENABLED_KEY)]).toEqual(["/mnt/ssd/backups", "true"]);
    stopCardMonitor(monitor);
    expect([useAppStore.getState().storageSafety, useAppStore.getState().storageSafetyActions]).toEqual([null, null]);
  });

  it("switches formatting on only after confirmation, for this run only", async () => {
    await startWith();
    const storedBefore = { ...localStorage };
    useAppStore.getState().storageSafetyActions!.toggleFormat();
    expect(cardStore.getState()).toMatchObject({ formatConfirmOpen: true, formatCard: false });
    monitor.cancelFormatConfirm();
    expect(cardStore.getState()).toMatchObject({ formatConfirmOpen: false, formatCard: false });
    useAppStore.getState().storageSafetyActions!.toggleFormat();
    monitor.confirmFormat();
    expect(useAppStore.getState().storageSafety?.formatCard).toBe(true);
    expect({ ...localStorage }).toEqual(storedBefore);
    // A new sign-in starts with formatting off again.
    stopCardMonitor(monitor);
    await startWith();
    expect(useAppStore.getState().storageSafety?.formatCard).toBe(false);
    monitor.confirmFormat();
    expect(useAppStore.getState().storageSafety?.formatCard).toBe(false);
    cardStore.setState({ formatCard: true });
    useAppStore.getState().storageSafetyActions!.toggleFormat();
    expect(cardStore.getState()).toMatchObject({ formatConfirmOpen: false, formatCard: false });
  });

  it("starts each copied-card dialog afresh for another card", async () => {
    await startWith();
    const card = { drivePath: "/m/A", driveName: "A", status: "ready" as const, message: "", safeToRemove: true, ingestToken: "1" };
    monitor.setPendingCard(card);
    cardStore.setState({ combineCardSource: "handcam", combineConfirmOpen: true });
    monitor.setPendingCard({ ...card, message: "changed" });
    expect(cardStore.getState()).toMatchObject({ combineCardSource: "handcam", combineConfirmOpen: true });
    monitor.setPendingCard({ ...card, ingestToken: "2" });
    expect(cardStore.getState()).toMatchObject({ combineCardSource: "outside", combineConfirmOpen: false });
  });
});

describe("stored records", () => {
  it("keeps the last 20 completed ingests of earlier days, one per key, stamped with the dropzone", () => {
    localStorage.setItem(COMPLETED_INGESTS_KEY, "not json");
    expect(readCompletedIngests()).toEqual([]);
    for (let i = 0; i < 22; i += 1) recordCompletedIngest(completed(`C${i}`, undefined), 7);
    recordCompletedIngest(completed("C5", "9"), 7);
    const records = readCompletedIngests();
    // C0 and C1 fell out; C5 moved to the end with its new dropzone.
    const kept = Array.from({ length: 20 }, (_, i) => `C${i + 2}`).filter((name) => name !== "C5");
    expect(records.map((record) => record.driveName)).toEqual([...kept, "C5"]);
    expect(records.map((record) => record.dropzoneId)).toEqual([...Array(records.length - 1).fill(7), "9"]);
    removeCompletedIngest("/media/op/C5::tok-C5");
    removeCompletedIngest(undefined);
    expect(readCompletedIngests().some((record) => record.driveName === "C5")).toBe(false);
  });

  it("keeps every copy of today however many, and marks a used copy once", () => {
    const now = Date.now();
    for (let i = 0; i < 24; i += 1) recordCompletedIngest(completed(`T${i}`, 7, { completedAt: now }), 7);
    recordCompletedIngest(completed("OLD", 7), 7);
    expect(readCompletedIngests().map((record) => record.driveName)).toEqual([...Array.from({ length: 24 }, (_, i) => `T${i}`)]);
    markCompletedIngestUsed("/media/op/T3::tok-T3", new Date(now));
    markCompletedIngestUsed("/media/op/T3::tok-T3", new Date(now + 60_000));
    markCompletedIngestUsed(undefined);
    expect(readCompletedIngests().filter((record) => record.usedAt)).toEqual([
      expect.objectContaining({ driveName: "T3", usedAt: new Date(now).toISOString() }),
    ]);
  });

  it("appends fingerprints per drive and never writes the older form", () => {
    store(FINGERPRINTS_V2_KEY, { "/m/A": "A:1v:0p:1b" });
    recordIngestedFingerprint("/m/A", "A:2v:0p:2b");
    recordIngestedFingerprint("/m/A", "A:3v:0p:3b");
    recordIngestedFingerprint("/m/A", "A:2v:0p:2b");
    expect(JSON.parse(localStorage.getItem(FINGERPRINTS_V3_KEY)!)).toEqual({ "/m/A": ["A:2v:0p:2b", "A:3v:0p:3b"] });
    expect(JSON.parse(localStorage.getItem(FINGERPRINTS_V2_KEY)!)).toEqual({ "/m/A": "A:1v:0p:1b" });
  });
});

describe("card activity", () => {
  it("hides the second-card banner when a new automatic edit arrives or the import empties", async () => {
    useAppStore.setState({ importedVideos: [{ path: "/a" }], autoEditSummary: { old: true } });
    await startWith();
    cardStore.setState({ secondCardBanner: true });
    useAppStore.setState({ importedVideos: [{ path: "/a" }, { path: "/b" }] });
    expect(cardStore.getState().secondCardBanner).toBe(true);
    useAppStore.setState({ autoEditSummary: { fresh: true } });
    expect(cardStore.getState().secondCardBanner).toBe(false);
    cardStore.setState({ secondCardBanner: true });
    useAppStore.setState({ importedVideos: [] });
    expect(cardStore.getState().secondCardBanner).toBe(false);
  });

  it("keeps the harness's camera mode read at start", async () => {
    fakeBackend.answer("get_harness_auto_combi", "outside");
    await startWith();
    expect(cardStore.getState().harnessCombiMode).toBe("outside");
    expect(fakeBackend.callsOf("get_harness_auto_combi")).toHaveLength(1);
  });
});
