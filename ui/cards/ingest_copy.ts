// The verified copy of a card into the application's own storage, and the
// switch of the loaded import from the card's files to those copies. A copy
// counts only when the core answered one verified, full-size result for
// every file sent; anything less fails the whole ingest.
import { useAppStore } from "../core/app_store";
import type { CopiedMediaFile, RemovableDrive } from "../core/backend_records";
import { platform } from "../core/bridge";
import { copyFilesToDirectory } from "../core/commands";
import type { ImportedClip } from "../workflow/imported_clip";
import type { CardMonitor } from "./card_monitor";
import { clipSourcePath, mergeOperatorEdits, relinkClipToCopy } from "./card_rules";
import { formatSize } from "./card_texts";
import type { CardStatus } from "./card_types";

/** A card's files copied and verified in app storage. */
export interface SafeCopy {
  /** The card's clips pointed at their copies. */
  videos: ImportedClip[];
  /** The photo copies, in the order of the card's photos. */
  photos: string[];
  /** Card photo path -> its copy. */
  photosBySource: Record<string, string>;
  localDir: string;
  /** Set when a format was due and did not happen. */
  formatError?: string;
}

export type StatusSetter = (status: CardStatus, message: string) => void;

const plural = (count: number) => (count === 1 ? "" : "s");

/** "3 media files (12 MB)": what a copy is about to move. */
export function mediaFilesText(files: number, bytes: number): string {
  return `${files} media file${plural(files)} (${formatSize(bytes)})`;
}

/** The card name as one safe folder-name piece. */
export function safeCardName(name: string | null | undefined): string {
  const safe = (name ?? "").trim().replace(/[^A-Za-z0-9._-]+/g, "_").replace(/^_+|_+$/g, "");
  return safe === "" ? "Unmatched" : safe;
}

/** "2024-06-01T09-30-12-345Z": the UTC time, usable in a folder name. */
export const folderTimeStamp = (when: Date = new Date()) => when.toISOString().replace(/[:.]/g, "-");

/** Joins path pieces with the platform's own rules. */
export async function joinPath(...parts: string[]): Promise<string> {
  if (!platform.path) throw new Error("The platform cannot join folder paths");
  return platform.path.join(...parts);
}

export async function appImportsFolder(cardName: string, when: Date = new Date()): Promise<string> {
  if (!platform.app) throw new Error("Sorvane app storage is not available");
  const dataDir = await platform.app.appDataDir();
  return joinPath(dataDir, "imports", `${safeCardName(cardName)}_${folderTimeStamp(when)}`);
}

/**
 * The results by source path, after checking that the core answered one
 * verified result of the source's size for every file sent; `failure` is
 * the error text otherwise.
 */
export function verifiedResults(
  files: readonly string[],
  results: readonly CopiedMediaFile[] | null | undefined,
  failure: string,
): Map<string, CopiedMediaFile> {
  if (!Array.isArray(results) || results.length !== files.length) throw new Error(failure);
  for (const result of results) {
    if (result?.verified !== true || result.size_bytes !== result.source_size_bytes) throw new Error(failure);
  }
  return new Map(results.map((result) => [result.source_path, result]));
}

const fileName = (path: string) => path.split(/[/\\]/).filter((part) => part !== "").pop() || path;

/**
 * Copies the card's videos and photos into a new app-storage folder and verifies every copy; the
 * card's other files are copied and verified beside them by the core, and are not imported.
 */
export async function safeCopyCard(
  monitor: CardMonitor,
  drive: Pick<RemovableDrive, "path" | "name">,
  videos: readonly ImportedClip[],
  photos: readonly string[],
  setStatus: StatusSetter,
  token: string,
): Promise<SafeCopy> {
  const localDir = await appImportsFolder(drive.name);
  const files = [...videos.map((clip) => clip.path), ...photos];
  const bytes = videos.reduce((sum, clip) => sum + (clip.size_bytes ?? 0), 0);
  setStatus("copying", `Copying ${mediaFilesText(files.length, bytes)} into Sorvane app storage...`);
  const jobId = monitor.registerCopyJob(drive.path, "copy", token);
  monitor.updateCardRow(drive.path, {
    progress: 0, copiedBytes: 0, totalBytes: undefined, localDir, currentFile: undefined, fileIndex: 0,
    totalFiles: files.length, bytesPerSecond: undefined,
  }, token);
  let results: CopiedMediaFile[];
  try {
    // The card's other files go along: a format must never erase a file that has no copy.
    results = await copyFilesToDirectory(files, localDir, jobId, true);
  } finally {
    monitor.releaseCopyJob(jobId);
  }

  const bySource = verifiedResults(files, results, "Safe copy verification failed");
  const photosBySource: Record<string, string> = {};
  for (const photo of photos) {
    const copy = bySource.get(photo);
    if (!copy) throw new Error(`Safe copy missing for ${fileName(photo)}`);
    photosBySource[photo] = copy.path;
  }
  const copiedVideos = videos.map((clip) => {
    const copy = bySource.get(clip.path);
    if (!copy) throw new Error(`Safe copy missing for ${clip.filename}`);
    return relinkClipToCopy(clip, copy, localDir);
  });
  return { videos: copiedVideos, photos: photos.map((photo) => photosBySource[photo]), photosBySource, localDir };
}

const COPY_SUFFIX = / \(copying\)$| safe copy$/;

/** Switches the loaded import (and the editor's clip) from the card's files to their copies. */
export function applyCopyToImport(copy: SafeCopy): void {
  const state = useAppStore.getState();
  const copiedBySource = new Map<string, ImportedClip>();
  for (const video of copy.videos) if (video.original_path) copiedBySource.set(video.original_path, video);
  const photoCopies = copy.photosBySource;
  const hasClip = state.importedVideos.some((clip) => copiedBySource.has(clipSourcePath(clip)));
  const hasPhoto = state.importedPhotos.some((photo) => Object.hasOwn(photoCopies, photo));
  if (!hasClip && !hasPhoto) return;

  const importedVideos = state.importedVideos.map((clip) => {
    const copied = copiedBySource.get(clipSourcePath(clip));
    // The copy's record, with what the operator or a pass already set on the clip laid over it.
    return copied ? mergeOperatorEdits(clip, copied) : clip;
  });
  const importedPhotos = state.importedPhotos.map((photo) => (Object.hasOwn(photoCopies, photo) ? photoCopies[photo] : photo));
  const changes: Partial<typeof state> = {
    importedVideos,
    importedPhotos,
    importPath: copy.localDir,
    importSource: `${state.importSource.replace(COPY_SUFFIX, "")} safe copy`,
  };
  const open = state.video;
  const openCopy = open && copy.videos.find((video) => video.original_path === open.path || video.path === open.path);
  if (open && openCopy) {
    changes.video = {
      ...open,
      path: openCopy.path,
      id: openCopy.path,
      filename: openCopy.filename ?? open.filename,
      duration: open.duration || openCopy.duration || 60,
      created_at: open.created_at || openCopy.created_at || "",
    };
  }
  useAppStore.setState(changes);
}

/** Makes the card's clips the current import, read from the card while its copy runs. */
export function showCardWhileCopying(
  drive: Pick<RemovableDrive, "path" | "name">,
  videos: readonly ImportedClip[],
  photos: readonly string[],
): void {
  const clips = videos.map((clip, index) => ({
    ...clip,
    original_path: clip.original_path || clip.path,
    safe_copy_verified: clip.safe_copy_verified ?? false,
    included: clip.included ?? true,
    order: clip.order ?? index,
  }));
  const store = useAppStore.getState();
  store.setImportedVideos(clips);
  if (photos.length > 0) {
    useAppStore.setState((state) => ({
      importedPhotos: [...state.importedPhotos, ...photos.filter((photo) => !state.importedPhotos.includes(photo))],
    }));
  }
  store.setImportPath(drive.path);
  store.setImportSource(`${drive.name} (copying)`);
  useAppStore.setState({ isProcessing: false, processingStatus: "" });
}
