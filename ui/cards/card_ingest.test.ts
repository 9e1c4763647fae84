// The card ingest against the fake core, on fake timers: the copy and its
// verification, the format gate, the QR probe, the SSD backup, the
// processing of the copies and the eject.
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { useAppStore } from "../core/app_store";
import { authStore } from "../core/auth_store";
import type { CopiedMediaFile, Customer, QrScanResult, RemovableDrive, ScanResult } from "../core/backend_records";
import { cannedAnswers } from "../core/testing/fake_answers";
import { deferred, FAKE_APP_DATA, fakeBackend, type CommandArgs } from "../core/testing/fake_backend";
import { ejectCard } from "./card_eject";
import { cardIngest, importFromDrive, runCardIngest } from "./card_ingest_run";
import { DRIVE_POLL_MS, startCardMonitor, stopCardMonitor, type CardMonitor } from "./card_monitor";
import { maybeStartCardProbe } from "./card_probe";
import { folderTimeStamp, safeCardName } from "./ingest_copy";
import { cardStore } from "./card_state";
import { clockStamp, localDateText } from "./card_texts";
import { COMPLETED_INGESTS_KEY, FINGERPRINTS_V3_KEY, readCompletedIngests } from "./card_storage";
import type { CardRow } from "./card_types";

const CARD_PATH = "/media/op/CARD1";
const VIDEO_A = `${CARD_PATH}/DCIM/100GOPRO/GX010001.MP4`;
const VIDEO_B = `${CARD_PATH}/DCIM/100GOPRO/GX010002.MP4`;
const PHOTO = `${CARD_PATH}/DCIM/100GOPRO/G0010003.JPG`;
const SSD = "/mnt/ssd";
const NOAH: Customer = {
  id: "cus-noah", name: "Noah Bergström", email: "noah@example.com", jump_date: "2026-06-01",
  qr_code: "TANDEM-0917-02", video_status: "pending",
};

const card = (changes: Partial<RemovableDrive> = {}): RemovableDrive => ({
  path: CARD_PATH, name: "CARD1", is_camera_card: true, video_count: 2, photo_count: 0, media_bytes: 3072, ...changes,
});

function scanOf(videos: string[], photos: string[] = []): ScanResult {
  return {
    videos: videos.map((path, index) => ({
      path, filename: path.split("/").pop()!, size_bytes: 1024 * (index + 1), created_at: "2026-06-01T10:00:00", duration: null,
    })),
    photos: photos.map((path) => ({ path, filename: path.split("/").pop()!, size_bytes: 512, created_at: "2026-06-01T10:00:00" })),
  };
}

function putCard(videos: string[] = [VIDEO_A, VIDEO_B], photos: string[] = []) {
  const scan = scanOf(videos, photos);
  fakeBackend.answer("scan_sd_card_for_media", () => scan);
  for (const file of [...scan.videos, ...scan.photos]) fakeBackend.files.set(file.path, file.size_bytes);
  return card({ video_count: videos.length, photo_count: photos.length });
}

const realCopy = (args: CommandArgs) => cannedAnswers.copy_files_to_directory(args, fakeBackend);
const isBackup = (args: CommandArgs) => String(args.copyJobId).startsWith("backup:");
const QR: QrScanResult = {
  found: true, qr_code: " TANDEM-0917-02 ", customer_id: null, frame_time: 1, confidence: 1, frames_scanned: 2, scan_status: "QR found",
};

let monitor: CardMonitor;
let processAllVideos: ReturnType<typeof vi.fn>;
let messages: string[];

/** Lets every answer of the fake core and every step waiting on one go through. */
async function settle() {
  for (let i = 0; i < 30; i += 1) await vi.advanceTimersByTimeAsync(0);
}
const row = (): CardRow | undefined => cardStore.getState().cardRows[CARD_PATH];
const toasts = () => useAppStore.getState().notifications.map((toast) => `${toast.type}: ${toast.message}`);
const formatCalls = () => fakeBackend.callsOf("format_removable_drive");
const copyCalls = () => fakeBackend.callsOf("copy_files_to_directory");
const storageSafety = (changes: { backupEnabled?: boolean; backupRoot?: string | null; formatCard?: boolean }) =>
  cardStore.setState(changes);

beforeEach(() => {
  vi.useFakeTimers();
  vi.spyOn(console, "error").mockImplementation(() => {});
  vi.spyOn(console, "warn").mockImplementation(() => {});
  vi.spyOn(console, "log").mockImplementation(() => {});
  authStore.setState({ user: { email: "op@dz.test", dropzone_id: 7 }, authToken: "sign-in-token", isAuthenticated: true });
  monitor = startCardMonitor({ ingest: cardIngest });
  processAllVideos = vi.fn(async () => {});
  useAppStore.setState({ processAllVideos });
  messages = [];
  cardStore.subscribe((state) => {
    const message = state.cardRows[CARD_PATH]?.message;
    if (message !== undefined && messages[messages.length - 1] !== message) messages.push(message);
  });
});

afterEach(() => {
  stopCardMonitor(monitor);
  vi.useRealTimers();
  vi.restoreAllMocks();
});

describe("a card's ingest", () => {
  it("shows the card at once, copies it into app storage, switches the import to the copies and processes them", async () => {
    const drive = putCard([VIDEO_A, VIDEO_B], [PHOTO]);
    await importFromDrive(monitor, drive);
    await settle();

    const [copy] = copyCalls();
    expect(copy.files).toEqual([VIDEO_A, VIDEO_B, PHOTO]);
    expect(String(copy.destinationDir)).toMatch(new RegExp(`^${FAKE_APP_DATA}/imports/CARD1_\\d{4}-\\d\\d-\\d\\dT\\d\\d-\\d\\d-\\d\\d-\\d{3}Z$`));
    expect(String(copy.copyJobId)).toMatch(new RegExp(`^copy:${CARD_PATH}:\\d+:[0-9a-z]{6}$`));
    const localDir = String(copy.destinationDir);
    expect(messages).toEqual([
      "Scanning CARD1...",
      "Ready to edit. Copying into Sorvane app storage...",
      "Copying 3 media files (3 KB) into Sorvane app storage...",
      "Copying GX010001.MP4", "Copying GX010002.MP4", "Copying G0010003.JPG",
      "Copied into Sorvane. Safe to pull.",
    ]);

    const app = useAppStore.getState();
    expect(app.importPath).toBe(localDir);
    expect(app.importSource).toBe("CARD1 safe copy");
    expect(app.importedVideos.map((clip) => [clip.path, clip.original_path, clip.safe_copy_dir, clip.safe_copy_verified])).toEqual([
      [`${localDir}/GX010001.MP4`, VIDEO_A, localDir, true],
      [`${localDir}/GX010002.MP4`, VIDEO_B, localDir, true],
    ]);
    expect(app.importedPhotos).toEqual([`${localDir}/G0010003.JPG`]);
    expect(processAllVideos.mock.calls).toEqual([[]]);
    expect(app.isProcessing).toBe(false);
    expect(cardStore.getState().liveCardPath).toBeNull();

    expect(row()).toMatchObject({
      status: "ready", safeToRemove: true, progress: 100, localDir, photos: [`${localDir}/G0010003.JPG`],
    });
    expect(row()!.error).toBeUndefined();
    expect(JSON.parse(localStorage.getItem(FINGERPRINTS_V3_KEY)!)).toEqual({ [CARD_PATH]: ["CARD1:2v:1p:3072b"] });
    expect(readCompletedIngests()).toEqual([expect.objectContaining({
      key: `${CARD_PATH}::${row()!.ingestToken}`, dropzoneId: 7, drivePath: CARD_PATH, driveName: "CARD1", localDir,
    })]);
  });

  it("ends a card without media failed but safe to pull, and copies nothing", async () => {
    const drive = putCard([], []);
    await runCardIngest(monitor, { ...drive, video_count: 1 });
    expect(row()).toMatchObject({ status: "failed", message: "No video or photo files found.", safeToRemove: true });
    expect(copyCalls()).toHaveLength(0);
  });

  it("copies a second card without replacing the import that is loaded", async () => {
    useAppStore.getState().setImportedVideos([{ path: "/data/imports/OTHER/A.MP4" }]);
    useAppStore.getState().setImportPath("/data/imports/OTHER");
    await importFromDrive(monitor, putCard());
    await settle();
    expect(useAppStore.getState().importedVideos.map((clip) => clip.path)).toEqual(["/data/imports/OTHER/A.MP4"]);
    expect(useAppStore.getState().importPath).toBe("/data/imports/OTHER");
    expect(processAllVideos).not.toHaveBeenCalled();
    expect(row()).toMatchObject({ status: "ready", message: "Copied into Sorvane. Safe to pull." });
  });

  it("lets only one card at a time be shown from the card while it copies", async () => {
    const first = putCard();
    const second = card({ path: "/media/op/CARD2", name: "CARD2", video_count: 1 });
    const secondClip = "/media/op/CARD2/DCIM/100GOPRO/GX020001.MP4";
    fakeBackend.files.set(secondClip, 2048);
    fakeBackend.answer("scan_sd_card_for_media", (args: CommandArgs) =>
      (args.drivePath === CARD_PATH ? scanOf([VIDEO_A, VIDEO_B]) : scanOf([secondClip])));
    const copying = deferred<void>();
    fakeBackend.answer("copy_files_to_directory", async (args: CommandArgs) => {
      if ((args.files as string[])[0] === VIDEO_A) await copying.promise;
      return realCopy(args);
    });
    const run = importFromDrive(monitor, first);
    await settle();
    expect(cardStore.getState().liveCardPath).toBe(CARD_PATH);
    // The operator clears the import while the live card copies; the next card still waits its turn.
    useAppStore.getState().clearImport();
    await importFromDrive(monitor, second);
    expect(useAppStore.getState().importedVideos).toEqual([]);
    expect(cardStore.getState().cardRows["/media/op/CARD2"]).toMatchObject({ status: "ready" });
    expect(cardStore.getState().liveCardPath).toBe(CARD_PATH);
    copying.resolve();
    await run;
    expect(cardStore.getState().liveCardPath).toBeNull();
    expect(processAllVideos).not.toHaveBeenCalled();
  });

  it.each([
    ["a drive that is not a camera card", card({ is_camera_card: false }), {}, "Card import needs a camera card with videos or photos on it"],
    ["a card without media", card({ video_count: 0, photo_count: 0 }), {}, "Card import needs a camera card with videos or photos on it"],
    ["backup on without a folder", card(), { backupEnabled: true, backupRoot: null },
      "Choose an SSD backup folder or turn off Backup to SSD before importing"],
  ])("refuses %s before touching the card", async (_, drive, settings, toast) => {
    storageSafety(settings);
    await importFromDrive(monitor, drive);
    expect(toasts()).toEqual([`error: ${toast}`]);
    expect(fakeBackend.callsOf("scan_sd_card_for_media")).toHaveLength(0);
    expect(row()).toBeUndefined();
  });

  it("refuses to start a card again while its run is still going", async () => {
    const drive = putCard();
    const copying = deferred<CopiedMediaFile[]>();
    fakeBackend.answer("copy_files_to_directory", () => copying.promise);
    const first = importFromDrive(monitor, drive);
    await settle();
    const token = row()!.ingestToken;
    await importFromDrive(monitor, drive);
    await runCardIngest(monitor, drive);
    expect(fakeBackend.callsOf("scan_sd_card_for_media")).toHaveLength(1);
    expect(row()!.ingestToken).toBe(token);
    expect(toasts()).toEqual(["info: CARD1 is already being imported.", "info: CARD1 is already being imported."]);
    copying.resolve(realCopy({ files: [VIDEO_A, VIDEO_B], destinationDir: "/x" }) as CopiedMediaFile[]);
    await first;
  });
});

describe("the copy folder's name", () => {
  it.each([
    ["GOPRO_A", "GOPRO_A"],
    ["  Jump 12/06 (A)!  ", "Jump_12_06_A"],
    ["__card.v2-b__", "card.v2-b"],
    ["Sköldpadda", "Sk_ldpadda"],
    ["   ", "Unmatched"],
    ["///", "Unmatched"],
  ])("%j becomes %j", (name, safe) => {
    expect(safeCardName(name)).toBe(safe);
  });

  it("carries the UTC time without colons or dots", () => {
    expect(folderTimeStamp(new Date(Date.UTC(2024, 5, 1, 9, 30, 12, 345)))).toBe("2024-06-01T09-30-12-345Z");
  });
});

describe("the format gate", () => {
  const BACKUP_FAILURE = "Failed to copy /data/GX010001.MP4: No space left on device";
  const FORMAT_FAILURE = "diskutil failed: Could not unmount disk";

  // backup, format, backup fails, format fails -> status, message, error, formatted
  const table: [boolean, boolean, boolean, boolean, string, string | undefined, boolean][] = [
    [false, false, false, false, "Copied into Sorvane. Safe to pull.", undefined, false],
    [false, false, true, false, "Copied into Sorvane. Safe to pull.", undefined, false],
    [false, false, false, true, "Copied into Sorvane. Safe to pull.", undefined, false],
    [false, false, true, true, "Copied into Sorvane. Safe to pull.", undefined, false],
    [false, true, false, false, "Card formatted. Safe to pull.", undefined, true],
    [false, true, true, false, "Card formatted. Safe to pull.", undefined, true],
    [false, true, false, true, "Copied into Sorvane. Card was not formatted.", FORMAT_FAILURE, true],
    [false, true, true, true, "Copied into Sorvane. Card was not formatted.", FORMAT_FAILURE, true],
    [true, false, false, false, "SSD backup complete. Card remains safe to pull.", undefined, false],
    [true, false, true, false, `Card safe. SSD backup failed: ${BACKUP_FAILURE}`, BACKUP_FAILURE, false],
    [true, false, false, true, "SSD backup complete. Card remains safe to pull.", undefined, false],
    [true, false, true, true, `Card safe. SSD backup failed: ${BACKUP_FAILURE}`, BACKUP_FAILURE, false],
    [true, true, false, false, "Backed up to SSD and formatted. Safe to pull.", undefined, true],
    [true, true, true, false, "Copied into Sorvane. Card was not formatted.", `Format skipped: SSD backup failed (${BACKUP_FAILURE})`, false],
    [true, true, false, true, "Copied into Sorvane. Card was not formatted.", FORMAT_FAILURE, true],
    [true, true, true, true, "Copied into Sorvane. Card was not formatted.", `Format skipped: SSD backup failed (${BACKUP_FAILURE})`, false],
  ];

  it.each(table)("backup %s, format %s, backup fails %s, format fails %s", async (
    backup, format, backupFails, formatFails, message, error, formatted,
  ) => {
    storageSafety({ backupEnabled: backup, backupRoot: SSD, formatCard: format });
    fakeBackend.answer("copy_files_to_directory", (args: CommandArgs) => {
      if (isBackup(args) && backupFails) throw BACKUP_FAILURE;
      return realCopy(args);
    });
    if (formatFails) fakeBackend.fail("format_removable_drive", FORMAT_FAILURE);
    await importFromDrive(monitor, putCard());
    await settle();

    expect(row()).toMatchObject({ status: "ready", message, safeToRemove: true });
    expect(row()!.error).toBe(error);
    expect(formatCalls()).toEqual(formatted ? [{ drivePath: CARD_PATH, volumeName: "CARD1" }] : []);
    // A backup always copies the copies in app storage, never the card.
    for (const args of copyCalls().filter(isBackup)) {
      expect((args.files as string[]).every((file) => file.startsWith(`${FAKE_APP_DATA}/imports/`))).toBe(true);
    }
    if (backup && format && backupFails) {
      expect(toasts()).toContain(`error: CARD1 was NOT formatted because the SSD backup failed: ${BACKUP_FAILURE}. The verified copy in Sorvane is safe.`);
    }
    if (formatted && formatFails) {
      expect(toasts()).toContain(`error: Copied into Sorvane, but CARD1 was not formatted: ${FORMAT_FAILURE}`);
    }
    if (formatted && !formatFails) {
      expect(row()!.formattedAt).toEqual(expect.any(String));
      expect(useAppStore.getState().importedVideos.every((clip) => clip.card_formatted_at === row()!.formattedAt)).toBe(true);
    }
    if (backup && !backupFails) {
      expect(row()!.backupDir).toBe(`${SSD}/${localDateText()}/Unmatched CARD1 GX010001-GX010002`);
      expect(useAppStore.getState().importedVideos.every((clip) => clip.backup_dir === row()!.backupDir)).toBe(true);
    }
  });

  it("formats only after the backup of the verified copy completed", async () => {
    storageSafety({ backupEnabled: true, backupRoot: SSD, formatCard: true });
    await importFromDrive(monitor, putCard());
    await settle();
    const steps = ["scan_sd_card_for_media", "copy_files_to_directory", "check_file_exists", "format_removable_drive"];
    expect(fakeBackend.calls.map((call) => call.command).filter((name) => steps.includes(name)))
      .toEqual(["scan_sd_card_for_media", "copy_files_to_directory", "check_file_exists", "copy_files_to_directory", "format_removable_drive"]);
    expect(copyCalls().map((args) => String(args.copyJobId).split(":")[0])).toEqual(["copy", "backup"]);
    // The card's copy takes its other files too (nothing is erased without a copy); the backup,
    // made from the copies in app storage, has no card to take them from.
    expect(copyCalls().map((args) => args.includeCardFiles)).toEqual([true, undefined]);
  });

  it("shows the card as safe while a background backup still runs", async () => {
    storageSafety({ backupEnabled: true, backupRoot: SSD });
    const backingUp = deferred<CopiedMediaFile[]>();
    fakeBackend.answer("copy_files_to_directory", (args: CommandArgs) => (isBackup(args) ? backingUp.promise : realCopy(args)));
    await importFromDrive(monitor, putCard());
    await settle();
    expect(row()).toMatchObject({ status: "backing_up", safeToRemove: true, message: "Backing up 2 media files (3 KB) to SSD..." });
    expect(messages).toContain("Card safe to pull. Backing up to SSD...");
    const backup = copyCalls().find(isBackup)!;
    backingUp.resolve(realCopy({ ...backup, copyJobId: undefined }) as CopiedMediaFile[]);
    await settle();
    expect(row()).toMatchObject({ status: "ready", message: "SSD backup complete. Card remains safe to pull." });
  });

  describe("a run that lost the card, or whose setup changed, never formats", () => {
    async function startBackingUp() {
      storageSafety({ backupEnabled: true, backupRoot: SSD, formatCard: true });
      const backups: ReturnType<typeof deferred<CopiedMediaFile[]>>[] = [];
      fakeBackend.answer("copy_files_to_directory", (args: CommandArgs) => {
        if (!isBackup(args)) return realCopy(args);
        const answer = deferred<CopiedMediaFile[]>();
        backups.push(answer);
        return answer.promise.then(() => realCopy({ ...args, copyJobId: undefined }));
      });
      // Put in while the monitor runs: its automatic ingest copies the card.
      fakeBackend.drives = [putCard()];
      await vi.advanceTimersByTimeAsync(DRIVE_POLL_MS);
      await settle();
      expect(row()!.status).toBe("backing_up");
      return backups;
    }

    it("a run superseded by the same card put in again", async () => {
      const backups = await startBackingUp();
      const firstToken = row()!.ingestToken;
      // Pulled and put back while backing up: its row goes, and the operator starts the card again.
      fakeBackend.drives = [];
      await vi.advanceTimersByTimeAsync(DRIVE_POLL_MS);
      fakeBackend.drives = [card()];
      await vi.advanceTimersByTimeAsync(DRIVE_POLL_MS);
      expect(row()).toBeUndefined();
      void importFromDrive(monitor, card());
      await settle();
      expect(row()!.ingestToken).not.toBe(firstToken);
      expect(backups).toHaveLength(2);
      // The newer run ends first (its backup failed, so it leaves the card alone); the older one,
      // finishing later with a good backup, must not erase a card it no longer owns.
      backups[1].reject("Failed to copy GX010001.MP4: No space left on device");
      await settle();
      expect(row()).toMatchObject({ status: "ready", message: "Copied into Sorvane. Card was not formatted." });
      backups[0].resolve([]);
      await settle();
      expect(formatCalls()).toHaveLength(0);
      expect(row()).toMatchObject({
        message: "Copied into Sorvane. Card was not formatted.",
        error: "Format skipped: SSD backup failed (Failed to copy GX010001.MP4: No space left on device)",
      });
    });

    it.each([
      ["signed out during the backup", () => stopCardMonitor(monitor), undefined, undefined],
      ["formatting switched off during the backup", () => storageSafety({ formatCard: false }),
        "formatting was switched off", "error: Copied into Sorvane, but CARD1 was not formatted: formatting was switched off"],
      ["another copy of the card registered meanwhile", () => monitor.registerCopyJob(CARD_PATH, "copy"),
        "another copy from this drive is still running",
        "error: Copied into Sorvane, but CARD1 was not formatted: another copy from this drive is still running"],
    ])("%s", async (_, meanwhile, reason, toast) => {
      const backups = await startBackingUp();
      const before = toasts().length;
      meanwhile();
      backups[0].resolve([]);
      await settle();
      expect(formatCalls()).toHaveLength(0);
      expect(toasts().slice(before)).toEqual(toast ? [toast] : []);
      if (reason) {
        expect(row()).toMatchObject({ status: "ready", message: "Copied into Sorvane. Card was not formatted.", error: `Format skipped: ${reason}` });
      }
    });

    it("formatting switched on after the copy verified does not erase this card", async () => {
      storageSafety({ backupEnabled: true, backupRoot: SSD, formatCard: false });
      const backingUp = deferred<CopiedMediaFile[]>();
      fakeBackend.answer("copy_files_to_directory", (args: CommandArgs) => (isBackup(args) ? backingUp.promise : realCopy(args)));
      await importFromDrive(monitor, putCard());
      await settle();
      storageSafety({ formatCard: true });
      backingUp.resolve(realCopy({ ...copyCalls().find(isBackup)!, copyJobId: undefined }) as CopiedMediaFile[]);
      await settle();
      expect(formatCalls()).toHaveLength(0);
      expect(row()).toMatchObject({ message: "SSD backup complete. Card remains safe to pull." });
    });
  });
});

describe("a copy the core does not fully verify fails the ingest", () => {
  const good = (args: CommandArgs) => realCopy({ ...args, copyJobId: undefined }) as CopiedMediaFile[];
  it.each([
    ["fewer results than files", (args: CommandArgs) => good(args).slice(1), "Safe copy verification failed"],
    ["a result not verified", (args: CommandArgs) => good(args).map((file, i) => (i === 1 ? { ...file, verified: false } : file)),
      "Safe copy verification failed"],
    ["a copy of another size", (args: CommandArgs) => good(args).map((file, i) => (i === 0 ? { ...file, size_bytes: file.size_bytes - 1 } : file)),
      "Safe copy verification failed"],
    ["no result for the photo", (args: CommandArgs) => good(args).map((file) => (file.source_path === PHOTO ? { ...file, source_path: VIDEO_A } : file)),
      "Safe copy missing for G0010003.JPG"],
    ["the copy command failing", () => {
      throw `Source file does not exist: ${VIDEO_B}`;
    }, `Source file does not exist: ${VIDEO_B}`],
  ])("%s", async (_, answer, error) => {
    storageSafety({ formatCard: true });
    fakeBackend.answer("copy_files_to_directory", answer);
    await importFromDrive(monitor, putCard([VIDEO_A, VIDEO_B], [PHOTO]));
    await settle();
    expect(row()).toMatchObject({ status: "failed", message: error, error, safeToRemove: false });
    expect(toasts()).toContain(`error: Failed to import from drive: ${error}`);
    expect(formatCalls()).toHaveLength(0);
    expect(localStorage.getItem(FINGERPRINTS_V3_KEY)).toBeNull();
    expect(localStorage.getItem(COMPLETED_INGESTS_KEY)).toBeNull();
    expect(cardStore.getState().copyJobs).toEqual({});
    expect(cardStore.getState().liveCardPath).toBeNull();
  });
});

describe("the processing of the copies", () => {
  it("keeps what the operator cut while the card was live", async () => {
    const copying = deferred<void>();
    fakeBackend.answer("copy_files_to_directory", async (args: CommandArgs) => {
      await copying.promise;
      return realCopy(args);
    });
    const run = importFromDrive(monitor, putCard());
    await settle();
    // Shown from the card: the operator cuts clip A and opens clip B in the editor.
    const store = useAppStore.getState();
    expect(store.importedVideos.map((clip) => clip.path)).toEqual([VIDEO_A, VIDEO_B]);
    store.updateClipTrim(VIDEO_A, 2.5, 20);
    useAppStore.setState((state) => ({
      importedVideos: state.importedVideos.map((clip) => (clip.path === VIDEO_A ? { ...clip, video_type: "skydive" } : clip)),
      video: { id: VIDEO_B, path: VIDEO_B, filename: "GX010002.MP4", duration: 42, width: 1, height: 1, fps: 30, created_at: "", qr_code: null, customer_id: null, customer_name: null },
      markers: { trim_in: 1, trim_out: 30, exit_time: 12 },
    }));
    // The processing pass gives every clip roles and trims of its own.
    processAllVideos.mockImplementation(async () => {
      useAppStore.setState((state) => ({
        importedVideos: state.importedVideos.map((clip) => ({
          ...clip, video_type: "interview", trim_in: 0, trim_out: 60, exit_time: 50, thumbnail_path: "/thumb.jpg",
        })),
      }));
    });
    copying.resolve();
    await run;

    const [a, b] = useAppStore.getState().importedVideos;
    expect(a).toMatchObject({ original_path: VIDEO_A, video_type: "skydive", trim_in: 2.5, trim_out: 20, exit_time: 50, thumbnail_path: "/thumb.jpg" });
    expect(b).toMatchObject({ original_path: VIDEO_B, video_type: "interview", trim_in: 1, trim_out: 30, exit_time: 12 });
    expect(useAppStore.getState().video).toMatchObject({ path: b.path, id: b.path, duration: 42 });
  });

  it("processes only the card's own batch when it joined an import of several", async () => {
    const drive = putCard();
    const copying = deferred<void>();
    fakeBackend.answer("copy_files_to_directory", async (args: CommandArgs) => {
      await copying.promise;
      return realCopy(args);
    });
    const run = importFromDrive(monitor, drive);
    await settle();
    // The operator adds footage of an earlier card while this one copies.
    useAppStore.setState((state) => ({
      importedVideos: [...state.importedVideos, { path: "/data/imports/EARLIER/C.MP4", import_batch: "batch-earlier" }],
    }));
    const cardBatch = useAppStore.getState().importedVideos[0].import_batch;
    copying.resolve();
    await run;
    const localDir = row()!.localDir!;
    expect(processAllVideos.mock.calls).toEqual([[{
      batchId: cardBatch, photoPaths: [], suppressAutoEdit: false, suppressReason: "late-card-live-check", allowDaySegmentation: true,
    }]]);
    expect(useAppStore.getState().importPath).toBe(localDir);
  });
});

describe("the card's QR probe", () => {
  function ownRow(videos: string[], photos: string[]) {
    const token = `${CARD_PATH}@1_abcdef`;
    monitor.updateCardRow(CARD_PATH, {
      driveName: "CARD1", ingestToken: token, status: "copying", message: "",
      videos: videos.map((path) => ({ path, original_path: path })), photos,
    });
    return token;
  }
  const copied = (source: string): CopiedMediaFile => ({
    source_path: source, path: `/data/imports/CARD1/${source.split("/").pop()}`, filename: source.split("/").pop()!,
    source_size_bytes: 1, size_bytes: 1, verified: true, mtime_preserved: true,
  });

  it("starts on the card's first clip only, once per run, and names the customer on the row", async () => {
    fakeBackend.customers = [NOAH];
    fakeBackend.answer("scan_video_for_qr", () => QR);
    const token = ownRow([VIDEO_A, VIDEO_B], []);
    maybeStartCardProbe(copied(VIDEO_B), CARD_PATH, token, monitor);
    maybeStartCardProbe(copied(VIDEO_A), CARD_PATH, "another-run", monitor);
    expect(fakeBackend.callsOf("scan_video_for_qr")).toEqual([]);
    maybeStartCardProbe(copied(VIDEO_A), CARD_PATH, token, monitor);
    maybeStartCardProbe(copied(VIDEO_A), CARD_PATH, token, monitor);
    await settle();
    expect(fakeBackend.callsOf("scan_video_for_qr")).toEqual([{ videoPath: "/data/imports/CARD1/GX010001.MP4", scanDuration: 10 }]);
    expect(fakeBackend.callsOf("fetch_customer_by_qr")).toEqual([{ qrCode: "TANDEM-0917-02", authToken: "sign-in-token" }]);
    expect(row()).toMatchObject({ customerName: "Noah Bergström", customerId: "cus-noah" });
    expect(cardStore.getState().probedCustomers[token]).toEqual(NOAH);
  });

  it("reads a card with photos from its first photo only", async () => {
    const token = ownRow([VIDEO_A], [PHOTO, `${CARD_PATH}/DCIM/100GOPRO/G0010004.JPG`]);
    maybeStartCardProbe(copied(VIDEO_A), CARD_PATH, token, monitor);
    maybeStartCardProbe(copied(PHOTO), CARD_PATH, token, monitor);
    await settle();
    expect(fakeBackend.callsOf("scan_video_for_qr")).toEqual([]);
    expect(fakeBackend.callsOf("decode_qr_from_frame")).toEqual([{ imagePath: "/data/imports/CARD1/G0010003.JPG" }]);
    expect(row()!.customerName).toBeUndefined();
  });

  it("only warns when the lookup fails", async () => {
    fakeBackend.answer("scan_video_for_qr", () => QR);
    const token = ownRow([VIDEO_A], []);
    maybeStartCardProbe(copied(VIDEO_A), CARD_PATH, token, monitor);
    await settle();
    expect(console.warn).toHaveBeenCalledWith("[CardProbe] Customer probe failed (non-fatal):", "Customer not found");
    expect(row()!.customerId).toBeUndefined();
  });

  it.each([
    ["names the backup folder after the probed customer", true, "Noah Bergström"],
    ["falls back to the card's name after 20 s without a probe result", false, "Unmatched CARD1 GX010001-GX010002"],
  ])("%s", async (_, answers, folder) => {
    fakeBackend.customers = [NOAH];
    const scanning = deferred<QrScanResult>();
    fakeBackend.answer("scan_video_for_qr", () => scanning.promise);
    storageSafety({ backupEnabled: true, backupRoot: SSD });
    await importFromDrive(monitor, putCard());
    await settle();
    expect(copyCalls().filter(isBackup)).toHaveLength(0);
    if (answers) scanning.resolve(QR);
    else await vi.advanceTimersByTimeAsync(19_000);
    await settle();
    if (!answers) {
      expect(copyCalls().filter(isBackup)).toHaveLength(0);
      await vi.advanceTimersByTimeAsync(1_000);
      await settle();
    }
    expect(copyCalls().filter(isBackup).map((args) => args.destinationDir)).toEqual([`${SSD}/${localDateText()}/${folder}`]);
  });

  it("takes a second folder name when the first is already on the SSD", async () => {
    storageSafety({ backupEnabled: true, backupRoot: SSD });
    fakeBackend.answer("check_file_exists", () => [true, 0]);
    await importFromDrive(monitor, putCard());
    await settle();
    expect(copyCalls().filter(isBackup).map((args) => args.destinationDir))
      .toEqual([`${SSD}/${localDateText()}/Unmatched CARD1 GX010001-GX010002_${clockStamp()}`]);
  });
});

describe("eject", () => {
  const safeRow = (changes: Partial<CardRow> = {}): CardRow => {
    monitor.updateCardRow(CARD_PATH, {
      driveName: "CARD1", ingestToken: "tok", status: "ready", message: "Card formatted. Safe to pull.", safeToRemove: true, ...changes,
    });
    return row()!;
  };

  it.each([
    ["succeeds", null],
    ["finds the card gone", "Cannot resolve drive path: No such file or directory (os error 2)"],
    ["finds the card unmounted", "diskutil failed: Volume NOT MOUNTED"],
    ["cannot find the disk", "diskutil failed: Could not find disk sdc"],
  ])("counts an eject that %s as ejected", async (_, failure) => {
    if (failure) fakeBackend.fail("eject_removable_drive", failure);
    await ejectCard(monitor, safeRow());
    expect(row()).toMatchObject({ status: "ready", ejecting: false, message: "Ejected — pull the card.", safeToRemove: true });
    expect(row()!.ejectedAt).toEqual(expect.any(String));
    expect(cardStore.getState().ejectingDrives).toEqual([]);
    expect(toasts()).toEqual([]);
  });

  it("keeps the card safe to pull when the eject fails otherwise", async () => {
    fakeBackend.fail("eject_removable_drive", "diskutil failed: Resource busy");
    await ejectCard(monitor, safeRow());
    expect(row()).toMatchObject({ status: "ready", ejecting: false, safeToRemove: true, message: "Card formatted. Safe to pull." });
    expect(row()!.ejectedAt).toBeUndefined();
    expect(toasts()).toEqual([
      "error: Could not eject CARD1: diskutil failed: Resource busy. The copy is already verified — the card is still safe to pull.",
    ]);
  });

  it.each([
    ["not safe to pull", { safeToRemove: false }],
    ["already ejected", { ejectedAt: "2026-06-01T10:00:00.000Z" }],
  ])("does nothing for a card %s", async (_, changes) => {
    await ejectCard(monitor, safeRow(changes));
    expect(fakeBackend.callsOf("eject_removable_drive")).toEqual([]);
  });

  it("does nothing for a row of an older run or while an eject is in flight", async () => {
    const older = { ...safeRow(), ingestToken: "older" };
    await ejectCard(monitor, older);
    const ejecting = deferred<null>();
    fakeBackend.answer("eject_removable_drive", () => ejecting.promise);
    const first = ejectCard(monitor, row()!);
    await settle();
    await ejectCard(monitor, row()!);
    ejecting.resolve(null);
    await first;
    expect(fakeBackend.callsOf("eject_removable_drive")).toHaveLength(1);
  });
});
