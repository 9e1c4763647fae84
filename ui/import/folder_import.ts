// Bringing in a folder or single files through the platform's open dialog.
// These are used where they lie: nothing is copied, no card row changes and
// nothing is ever formatted. With clips loaded the operator first chooses
// between adding to the current import and replacing it.
import { useAppStore } from "../core/app_store";
import { platform } from "../core/bridge";
import { checkFileExists, scanDirectoryForMedia } from "../core/commands";
import { errorText } from "../core/error_text";
import { cardStore } from "../cards/card_state";
import { naturalPathSort } from "../cards/card_texts";
import type { AppendResult } from "../workflow/import_batch_actions";
import type { ImportedClip } from "../workflow/imported_clip";

export type ImportMode = "replace" | "append";
export type ImportChoice = { folder: true } | { manual: true };

export interface OpenDialogOptions {
  directory?: boolean;
  multiple?: boolean;
  title?: string;
  filters?: { name: string; extensions: string[] }[];
}

type OpenDialog = { open(options: OpenDialogOptions): Promise<string | string[] | null> };

const VIDEO_EXTENSIONS = ["mp4", "mov", "avi", "mkv", "m4v"];

export const FOLDER_DIALOG: OpenDialogOptions = { directory: true, title: "Select folder containing videos" };
export const FILES_DIALOG: OpenDialogOptions = {
  multiple: true,
  title: "Select video files",
  filters: [{ name: "Video Files", extensions: [...VIDEO_EXTENSIONS, ...VIDEO_EXTENSIONS.map((ext) => ext.toUpperCase())] }],
};

async function openDialog(options: OpenDialogOptions): Promise<string | string[] | null> {
  const dialog = (platform as { dialog?: OpenDialog }).dialog;
  if (!dialog) throw new Error("This window cannot open a file dialog");
  return dialog.open(options);
}

const app = () => useAppStore.getState();
const toast = (type: "error" | "success" | "info", message: string) => app().addNotification({ type, message });
const segments = (path: string) => path.split(/[/\\]/).filter((part) => part !== "");
const fileNameOf = (path: string) => segments(path).pop() || path;
const folderOf = (path: string) => path.slice(0, Math.max(path.lastIndexOf("/"), path.lastIndexOf("\\")));

export const currentImportChoice = (): ImportChoice | null => cardStore.getState().importChoice as ImportChoice | null;
export const setImportChoice = (choice: ImportChoice | null) => cardStore.setState({ importChoice: choice });

const counted = (count: number, one: string) => `${count} ${one}${count === 1 ? "" : "s"}`;

/** The toast that tells the operator what an append did. */
export function announceAppendResult(result: AppendResult, clips: number, photos: number): void {
  if (result === "merged") {
    const parts = [clips > 0 ? counted(clips, "clip") : "", photos > 0 ? counted(photos, "photo") : ""].filter(Boolean);
    toast("success", `Added ${parts.join(" + ")} to the current import`);
  } else if (result === "busy") {
    toast("error", "Another import or render is still running — try again once it settles");
  } else if (result === "duplicate") {
    toast("info", "Those files are already part of the current import");
  } else {
    toast("info", "Nothing to add — no videos or photos found");
  }
}

export async function importFolder(mode: ImportMode): Promise<void> {
  setImportChoice(null);
  let setProcessing = false;
  try {
    const chosen = await openDialog(FOLDER_DIALOG);
    const folder = Array.isArray(chosen) ? chosen[0] : chosen;
    if (!folder) return;
    if (mode === "append" && app().isProcessing) {
      toast("error", "Another import is still processing — try again once it settles");
      return;
    }
    useAppStore.setState({ isProcessing: true, processingStatus: "Scanning selected folder..." });
    setProcessing = true;
    const scan = await scanDirectoryForMedia(folder);
    const videos = scan?.videos ?? [];
    const photoFiles = scan?.photos ?? [];
    if (videos.length === 0 && photoFiles.length === 0) {
      console.log("[Import] No video or photo files found in folder:", folder);
      if (mode === "append") announceAppendResult("empty", 0, 0);
      return;
    }
    const clips: ImportedClip[] = videos.map((video) => ({
      path: video.path, filename: video.filename, size_bytes: video.size_bytes, created_at: video.created_at,
      ...(typeof video.duration === "number" ? { duration: video.duration } : {}),
    }));
    const photos = photoFiles.map((photo) => photo.path);
    const source = segments(folder).pop() || folder;
    if (mode === "append") {
      const loaded = new Set(app().importedVideos.map((clip) => clip.path));
      const loadedPhotos = new Set(app().importedPhotos);
      const newClips = clips.filter((clip) => !loaded.has(clip.path)).length;
      const newPhotos = photos.filter((photo) => !loadedPhotos.has(photo)).length;
      useAppStore.setState({ isProcessing: false, processingStatus: "" });
      setProcessing = false;
      const result = await app().appendDayImportBatch(clips, photos, { source });
      if (result === "merged") app().setImportPath(folder);
      announceAppendResult(result, newClips, newPhotos);
      return;
    }
    app().setImportedVideos(clips);
    useAppStore.setState({ importedPhotos: photos, isProcessing: true, processingStatus: "Scanning selected folder..." });
    app().setImportPath(folder);
    app().setImportSource(source);
    await app().processAllVideos();
  } catch (error) {
    toast("error", `Failed to scan folder: ${errorText(error)}`);
  } finally {
    if (setProcessing) useAppStore.setState({ isProcessing: false, processingStatus: "" });
  }
}

/** The chosen files, or the error toast and null when any of them went away. */
async function availableFiles(paths: string[]): Promise<{ path: string; size: number }[] | null> {
  const checked = await Promise.all(paths.map(async (path) => {
    try {
      const [exists, size] = await checkFileExists(path);
      return { path, size, exists };
    } catch {
      return { path, size: 0, exists: false };
    }
  }));
  const missing = checked.filter((file) => !file.exists);
  if (missing.length === 1) toast("error", `Selected file is no longer available: ${fileNameOf(missing[0].path)}`);
  if (missing.length > 1) toast("error", `${missing.length} selected files are no longer available.`);
  return missing.length > 0 ? null : checked;
}

export async function importFiles(mode: ImportMode): Promise<void> {
  setImportChoice(null);
  try {
    const chosen = await openDialog(FILES_DIALOG);
    if (!chosen || (Array.isArray(chosen) && chosen.length === 0)) return;
    const paths = naturalPathSort([...new Set(Array.isArray(chosen) ? chosen : [chosen])]);
    const files = await availableFiles(paths);
    if (!files) return;
    const createdAt = new Date().toISOString();
    const clips: ImportedClip[] = files.map((file) => ({
      path: file.path, filename: fileNameOf(file.path), size_bytes: file.size, created_at: createdAt,
    }));
    const folder = folderOf(paths[0]);
    if (mode === "append") {
      const loaded = new Set(app().importedVideos.map((clip) => clip.path));
      const newClips = clips.filter((clip) => !loaded.has(clip.path)).length;
      const result = await app().appendDayImportBatch(clips, [], { source: "Manual Selection" });
      if (result === "merged") app().setImportPath(folder);
      announceAppendResult(result, newClips, 0);
      return;
    }
    app().setImportedVideos(clips);
    app().setImportSource("Manual Selection");
    app().setImportPath(folder);
    await app().processAllVideos();
  } catch (error) {
    console.error("File picker error:", error);
    toast("error", `File picker error: ${errorText(error)}`);
  }
}

const hasClips = () => app().importedVideos.length > 0;

export function selectFolder(): void {
  if (hasClips()) setImportChoice({ folder: true });
  else void importFolder("replace");
}

export function selectFiles(): void {
  if (hasClips()) setImportChoice({ manual: true });
  else void importFiles("replace");
}

/** The choice dialog's answer: add beside the current import, or replace it. */
export async function answerImportChoice(mode: ImportMode): Promise<void> {
  const choice = currentImportChoice();
  if (!choice) return;
  if (mode === "replace") app().clearImport();
  if ("folder" in choice) await importFolder(mode);
  else await importFiles(mode);
}
