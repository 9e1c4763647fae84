// Where a clip's thumbnail is written. Cameras restart their file numbers on
// every card, so two cards often both hold "GX010045.MP4": the name carries a
// short hash of the clip's full path beside the readable file name, and two
// clips never share a thumbnail.
import { platform } from "../core/bridge";
import { baseName } from "../core/clip_helpers";

let dataFolder: Promise<string | null> | undefined;

/** The per-application data folder, asked of the host once; null when it cannot say. */
export function appDataFolder(): Promise<string | null> {
  dataFolder ??= (async () => {
    try {
      const folder = await platform.app?.appDataDir();
      return folder ? folder.replace(/\/+$/, "") : null;
    } catch {
      return null;
    }
  })().then((folder) => {
    if (folder === null) dataFolder = undefined; // asked again next time
    return folder;
  });
  return dataFolder;
}

/** 32-bit FNV-1a over the path's UTF-16 units, as 8 hex digits. */
export function pathHash(path: string): string {
  let hash = 0x811c9dc5;
  for (let i = 0; i < path.length; i += 1) {
    hash ^= path.charCodeAt(i);
    hash = Math.imul(hash, 0x01000193) >>> 0;
  }
  return hash.toString(16).padStart(8, "0");
}

/** "thumb_{file name without its last extension}_{hash of the full path}.jpg" */
export function thumbnailFileName(clipPath: string): string {
  const name = baseName(clipPath);
  const dot = name.lastIndexOf(".");
  const stem = dot > 0 ? name.slice(0, dot) : name;
  return `thumb_${stem}_${pathHash(clipPath)}.jpg`;
}

export async function thumbnailPath(clipPath: string): Promise<string | null> {
  const folder = await appDataFolder();
  return folder ? `${folder}/thumbnails/${thumbnailFileName(clipPath)}` : null;
}
