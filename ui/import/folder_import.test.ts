// Folder and file imports through the platform's open dialog: what they
// load, what they append, what they refuse, and the toasts that say so.
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { useAppStore } from "../core/app_store";
import type { ScanResult } from "../core/backend_records";
import { platform } from "../core/bridge";
import { fakeBackend } from "../core/testing/fake_backend";
import { cardStore } from "../cards/card_state";
import type { AppendResult } from "../workflow/import_batch_actions";
import {
  announceAppendResult, answerImportChoice, FILES_DIALOG, importFiles, importFolder, selectFiles, selectFolder,
} from "./folder_import";
import { clip, toasts } from "./testing/import_seed";

let answer: string | string[] | null;
let dialogOpen: ReturnType<typeof vi.fn>;
let processAllVideos: ReturnType<typeof vi.fn>;

const scan = (folder: string, videos: string[], photos: string[] = []): ScanResult => ({
  videos: videos.map((name) => ({ path: `${folder}/${name}`, filename: name, size_bytes: 4096, created_at: "2026-06-01T10:00:00", duration: 31 })),
  photos: photos.map((name) => ({ path: `${folder}/${name}`, filename: name, size_bytes: 512, created_at: "2026-06-01T10:00:00" })),
});
const paths = () => useAppStore.getState().importedVideos.map((video) => video.path);
const settle = async () => {
  for (let i = 0; i < 10; i += 1) await Promise.resolve();
};

beforeEach(() => {
  vi.spyOn(console, "log").mockImplementation(() => {});
  vi.spyOn(console, "warn").mockImplementation(() => {});
  vi.spyOn(console, "error").mockImplementation(() => {});
  answer = null;
  dialogOpen = vi.fn(async () => answer);
  (platform as { dialog?: unknown }).dialog = { open: dialogOpen };
  processAllVideos = vi.fn(async () => {});
  useAppStore.setState({ processAllVideos });
});

afterEach(() => {
  delete (platform as { dialog?: unknown }).dialog;
  vi.restoreAllMocks();
});

describe("announcing an append", () => {
  it.each<[AppendResult, number, number, string]>([
    ["merged", 1, 0, "success: Added 1 clip to the current import"],
    ["merged", 2, 1, "success: Added 2 clips + 1 photo to the current import"],
    ["merged", 0, 3, "success: Added 3 photos to the current import"],
    ["busy", 2, 0, "error: Another import or render is still running — try again once it settles"],
    ["duplicate", 2, 0, "info: Those files are already part of the current import"],
    ["empty", 0, 0, "info: Nothing to add — no videos or photos found"],
  ])("%s with %i clips and %i photos", (result, clips, photos, toast) => {
    announceAppendResult(result, clips, photos);
    expect(toasts()).toEqual([toast]);
  });
});

describe("folder import", () => {
  it("replaces the import with the folder's media and processes it in place", async () => {
    answer = "/home/op/Jumps/Tandem 12";
    fakeBackend.answer("scan_directory_for_media", scan(answer, ["GX01.MP4", "GX02.MP4"], ["P1.JPG"]));
    await importFolder("replace");
    expect(dialogOpen).toHaveBeenCalledWith({ directory: true, title: "Select folder containing videos" });
    const state = useAppStore.getState();
    expect(paths()).toEqual(["/home/op/Jumps/Tandem 12/GX01.MP4", "/home/op/Jumps/Tandem 12/GX02.MP4"]);
    expect(state.importedVideos[0]).toMatchObject({ filename: "GX01.MP4", size_bytes: 4096, duration: 31 });
    expect([state.importedPhotos, state.importPath, state.importSource]).toEqual([
      ["/home/op/Jumps/Tandem 12/P1.JPG"], "/home/op/Jumps/Tandem 12", "Tandem 12",
    ]);
    expect(processAllVideos).toHaveBeenCalledTimes(1);
    expect([state.isProcessing, state.processingStatus]).toEqual([false, ""]);
    // Used in place: nothing is copied or formatted.
    expect(fakeBackend.callsOf("copy_files_to_directory")).toEqual([]);
    expect(fakeBackend.callsOf("format_removable_drive")).toEqual([]);
  });

  it("a folder without media changes nothing, and in append mode says so", async () => {
    useAppStore.setState({ importedVideos: [clip("A.MP4")] });
    answer = "/home/op/empty";
    await importFolder("replace");
    expect(paths()).toEqual(["/footage/A.MP4"]);
    expect(toasts()).toEqual([]);
    await importFolder("append");
    expect(toasts()).toEqual(["info: Nothing to add — no videos or photos found"]);
    expect(useAppStore.getState().isProcessing).toBe(false);
  });

  it("appends only the new files to the day and counts them", async () => {
    answer = "/home/op/more";
    useAppStore.setState({ importedVideos: [clip("A.MP4", { path: "/home/op/more/A.MP4" })] });
    fakeBackend.answer("scan_directory_for_media", scan(answer, ["A.MP4", "B.MP4"]));
    await importFolder("append");
    expect(paths()).toEqual(["/home/op/more/A.MP4", "/home/op/more/B.MP4"]);
    expect(useAppStore.getState()).toMatchObject({ importPath: "/home/op/more", importSource: "more", wasDayImport: true });
    expect(toasts()).toEqual(["success: Added 1 clip to the current import"]);
  });

  it("refuses to append while a pass runs, and reports a failed scan", async () => {
    answer = "/home/op/more";
    useAppStore.setState({ importedVideos: [clip("A.MP4")], isProcessing: true });
    await importFolder("append");
    expect(toasts()).toEqual(["error: Another import is still processing — try again once it settles"]);
    expect(fakeBackend.callsOf("scan_directory_for_media")).toEqual([]);
    useAppStore.setState({ isProcessing: false });
    fakeBackend.fail("scan_directory_for_media", "Permission denied");
    await importFolder("replace");
    expect(toasts()[1]).toBe("error: Failed to scan folder: Permission denied");
    expect(paths()).toEqual(["/footage/A.MP4"]);
  });
});

describe("file import", () => {
  it("offers video files only, sorts them naturally and loads them", async () => {
    answer = ["/clips/clip10.mp4", "/clips/clip2.MOV", "/clips/clip2.MOV"];
    fakeBackend.files.set("/clips/clip10.mp4", 10).set("/clips/clip2.MOV", 2);
    await importFiles("replace");
    const options = dialogOpen.mock.calls[0][0];
    expect(options).toEqual(FILES_DIALOG);
    expect(options).toMatchObject({ multiple: true, title: "Select video files" });
    expect(options.filters).toEqual([{ name: "Video Files", extensions: ["mp4", "mov", "avi", "mkv", "m4v", "MP4", "MOV", "AVI", "MKV", "M4V"] }]);
    expect(useAppStore.getState().importedVideos.map((video) => [video.path, video.filename, video.size_bytes, video.duration])).toEqual([
      ["/clips/clip2.MOV", "clip2.MOV", 2, undefined], ["/clips/clip10.mp4", "clip10.mp4", 10, undefined],
    ]);
    expect(useAppStore.getState()).toMatchObject({ importSource: "Manual Selection", importPath: "/clips" });
    expect(processAllVideos).toHaveBeenCalledTimes(1);
  });

  it.each([
    [["/clips/a.mp4", "/clips/gone.mp4"], "error: Selected file is no longer available: gone.mp4"],
    [["/clips/gone1.mp4", "/clips/a.mp4", "/clips/gone2.mp4"], "error: 2 selected files are no longer available."],
  ])("refuses the whole selection when files vanished: %j", async (chosen, toast) => {
    answer = chosen;
    fakeBackend.files.set("/clips/a.mp4", 1);
    await importFiles("replace");
    expect(toasts()).toEqual([toast]);
    expect(paths()).toEqual([]);
    expect(processAllVideos).not.toHaveBeenCalled();
  });

  it("a dialog that fails is reported", async () => {
    dialogOpen.mockRejectedValueOnce("no window");
    await importFiles("replace");
    expect(toasts()).toEqual(["error: File picker error: no window"]);
  });
});

describe("the import choice", () => {
  it("with nothing loaded the dialog opens at once", async () => {
    selectFolder();
    await settle();
    expect(dialogOpen).toHaveBeenCalledTimes(1);
    expect(cardStore.getState().importChoice).toBeNull();
  });

  it("with clips loaded asks first; replace clears, then imports", async () => {
    useAppStore.setState({ importedVideos: [clip("A.MP4")], importSource: "CARD1 safe copy" });
    selectFiles();
    expect(cardStore.getState().importChoice).toEqual({ manual: true });
    expect(dialogOpen).not.toHaveBeenCalled();
    answer = ["/clips/b.mp4"];
    fakeBackend.files.set("/clips/b.mp4", 5);
    await answerImportChoice("replace");
    expect(paths()).toEqual(["/clips/b.mp4"]);
    expect(cardStore.getState().importChoice).toBeNull();
  });
});
