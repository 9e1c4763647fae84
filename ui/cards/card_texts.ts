// Names and figures around card copies: the folder a copy is stored under,
// media ranges, natural path order, sizes and speeds, and the short summary
// of what a card holds.
import type { RemovableDrive } from "../core/backend_records";
import { localDateString } from "../core/local_date";

const UNMATCHED = "Unmatched";
const MAX_LABEL_CHARS = 80;

/** A text made safe as one folder name; "Unmatched" when nothing usable is left. */
export function sanitizeFolderLabel(text: string | null | undefined): string {
  let label = (text ?? "")
    .replace(/[/\\:\x00-\x1f\x7f]+/g, " ")
    .replace(/\.{2,}/g, ".")
    .replace(/\s+/g, " ")
    .trim()
    .replace(/^\.+|\.+$/g, "");
  label = Array.from(label).slice(0, MAX_LABEL_CHARS).join("").trim();
  return label === "" ? UNMATCHED : label;
}

/** The file name of a media path without its extension, as a folder label. */
export function mediaNameLabel(path: string | null | undefined): string | null {
  const segment = (path ?? "").split(/[/\\]/).filter((part) => part !== "").pop() ?? "";
  const label = sanitizeFolderLabel(segment.replace(/\.[A-Za-z0-9]{1,8}$/, ""));
  return label === UNMATCHED ? null : label;
}

// Names a card gets when nobody named it: they tell the folders apart no better than nothing.
const GENERIC_VOLUME_NAME = /^(untitled(\s+\d+)?|no\s*name|sd\s*card|card|usb(\s+drive)?|removable\s+disk|external)$/i;

export function volumeNameLabel(name: string | null | undefined): string | null {
  if (!name) return null;
  const label = sanitizeFolderLabel(name);
  const plain = label.toLowerCase().replace(/[_-]+/g, " ").replace(/\s+/g, " ").trim();
  if (plain === "" || GENERIC_VOLUME_NAME.test(plain)) return null;
  return label;
}

/** "GX010001-GX010009" for a run of clips, the one name for one, null for none. */
export function mediaRangeLabel(paths: readonly string[]): string | null {
  const labels: string[] = [];
  for (const path of paths) {
    const label = mediaNameLabel(path);
    if (label !== null && !labels.includes(label)) labels.push(label);
  }
  if (labels.length === 0) return null;
  if (labels.length === 1) return labels[0];
  return sanitizeFolderLabel(`${labels[0]}-${labels[labels.length - 1]}`);
}

export interface ImportFolderLabelInput {
  customerName?: string | null;
  sourceName?: string | null;
  mediaNames?: readonly string[];
  fallbackLabel?: string | null;
}

export function importFolderLabel({ customerName, sourceName, mediaNames = [], fallbackLabel }: ImportFolderLabelInput): string {
  if (customerName && customerName.trim() !== "") return sanitizeFolderLabel(customerName);
  const volume = volumeNameLabel(sourceName);
  const range = mediaRangeLabel(mediaNames);
  const parts = [UNMATCHED];
  if (volume) parts.push(volume);
  if (range && range !== volume) parts.push(range);
  if (!volume && !range) {
    parts.push("Card");
    if (fallbackLabel) parts.push(sanitizeFolderLabel(fallbackLabel));
  }
  return sanitizeFolderLabel(parts.join(" "));
}

const collator = new Intl.Collator(undefined, { numeric: true, sensitivity: "base" });

function splitPath(path: string): [string, string] {
  const cut = Math.max(path.lastIndexOf("/"), path.lastIndexOf("\\"));
  return cut < 0 ? ["", path] : [path.slice(0, cut), path.slice(cut + 1)];
}

/** A sorted copy in which clip2 comes before clip10, folder by folder. */
export function naturalPathSort(paths: readonly string[]): string[] {
  return [...paths].sort((a, b) => {
    const [folderA, nameA] = splitPath(a);
    const [folderB, nameB] = splitPath(b);
    return collator.compare(folderA, folderB) || collator.compare(nameA, nameB);
  });
}

export const localDateText = (when: Date = new Date()): string => localDateString(when);

export const clockStamp = (when: Date = new Date()): string =>
  `${String(when.getHours()).padStart(2, "0")}${String(when.getMinutes()).padStart(2, "0")}`;

const KB = 1024;
const MB = KB * 1024;
const GB = MB * 1024;

export function formatSize(bytes: number | null | undefined): string {
  if (bytes === null || bytes === undefined || !bytes || Number.isNaN(bytes)) return "0 B";
  if (bytes >= GB) return `${(bytes / GB).toFixed(1)} GB`;
  if (bytes >= MB) return `${Math.round(bytes / MB)} MB`;
  if (bytes >= KB) return `${Math.round(bytes / KB)} KB`;
  return `${bytes} B`;
}

export function formatSpeed(bytesPerSecond: number | null | undefined): string {
  if (!bytesPerSecond || !Number.isFinite(bytesPerSecond)) return "";
  return `${formatSize(bytesPerSecond)}/s`;
}

const counted = (count: number, one: string) => `${count} ${one}${count === 1 ? "" : "s"}`;

/** "2 videos + 1 photo", or "Stills card — 3 photos" for a card without videos. */
export function cardMediaSummary(drive: Pick<RemovableDrive, "video_count" | "photo_count">): string {
  const photos = counted(drive.photo_count, "photo");
  if (drive.video_count === 0) return `Stills card — ${photos}`;
  const videos = counted(drive.video_count, "video");
  return drive.photo_count > 0 ? `${videos} + ${photos}` : videos;
}
