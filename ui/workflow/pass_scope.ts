// Which clips a processing pass works on, when its work has gone stale, and
// how its results go back into the store: only onto the clips it took, and
// never over safe-copy facts the ingest recorded meanwhile.
import type { AppState } from "../core/app_store";
import type { StoreApi } from "../core/store_kit";
import { carrySafeCopyFields } from "../sessions/safe_copy_fields";
import type { ImportedClip } from "./imported_clip";

export interface ProcessOptions {
  batchId?: string;
  clipPaths?: string[];
  photoPaths?: string[];
  statusLabel?: string;
  allowDaySegmentation?: boolean;
  suppressAutoEdit?: boolean;
  suppressReason?: string;
  dayAppend?: boolean;
}

export class PassScope {
  readonly options: ProcessOptions | undefined;
  readonly prefix: string;
  private readonly batchAtStart: string;
  private readonly batchesAtStart: Set<string>;
  private readonly passPaths: Set<string>;

  constructor(
    private readonly set: StoreApi<AppState>["setState"],
    private readonly get: () => AppState,
    options: ProcessOptions | undefined,
  ) {
    this.options = options;
    this.prefix = options?.statusLabel ? `${options.statusLabel}: ` : "";
    const state = get();
    this.batchAtStart = state.importBatchId;
    this.batchesAtStart = new Set(state.importedVideos.map((clip) => clip.import_batch ?? ""));
    this.passPaths = new Set(state.importedVideos.filter((clip) => this.inScope(clip)).map((clip) => clip.path));
  }

  get hasOptions(): boolean {
    return this.options !== undefined;
  }

  inScope(clip: ImportedClip): boolean {
    const options = this.options;
    if (!options) return true;
    if (options.batchId !== undefined) return clip.import_batch === options.batchId;
    if (options.clipPaths !== undefined) return options.clipPaths.includes(clip.path);
    return true;
  }

  /** A clip this pass took at its start and may write back to. */
  isPassClip(clip: ImportedClip): boolean {
    return this.passPaths.has(clip.path) && this.inScope(clip) && this.batchesAtStart.has(clip.import_batch ?? "");
  }

  isStale(): boolean {
    return this.get().importBatchId !== this.batchAtStart;
  }

  /** The pass's clips as the store holds them now, in list order. */
  storedPassClips(): ImportedClip[] {
    return this.get().importedVideos.filter((clip) => this.isPassClip(clip));
  }

  status(text: string): void {
    this.set({ processingStatus: `${this.prefix}${text}` });
  }

  /**
   * Puts the pass's copies in place of the stored clips with their paths and
   * removes the pass clips listed in `removed`; other clips are untouched.
   */
  writeBack(copies: readonly ImportedClip[], removed: ReadonlySet<string> = new Set(), extra: Partial<AppState> = {}): void {
    const byPath = new Map(copies.map((clip) => [clip.path, clip]));
    this.set((state) => ({
      importedVideos: state.importedVideos.flatMap((stored) => {
        if (!this.isPassClip(stored)) return [stored];
        if (removed.has(stored.path)) return [];
        const copy = byPath.get(stored.path);
        return copy ? [carrySafeCopyFields(stored, copy)] : [stored];
      }),
      ...extra,
    }));
  }

  /** Changes the stored pass clips in place of whole copies (the face fields). */
  updatePassClips(change: (clip: ImportedClip) => ImportedClip | null): void {
    this.set((state) => ({
      importedVideos: state.importedVideos.map((stored) => (this.isPassClip(stored) ? change(stored) ?? stored : stored)),
    }));
  }

  finish(): void {
    if (!this.isStale()) this.set({ isProcessing: false, processingStatus: "" });
  }
}

/** Moves the pass clips of `sequence` out of their places to the end of the list, in that order. */
export function writeBackAtEnd(scope: PassScope, set: StoreApi<AppState>["setState"], sequence: readonly ImportedClip[]): void {
  set((state) => {
    const stored = new Map(state.importedVideos.filter((clip) => scope.isPassClip(clip)).map((clip) => [clip.path, clip]));
    const moving = sequence.filter((clip) => stored.has(clip.path));
    const moved = new Set(moving.map((clip) => clip.path));
    return {
      importedVideos: [
        ...state.importedVideos.filter((clip) => !moved.has(clip.path)),
        ...moving.map((clip) => carrySafeCopyFields(stored.get(clip.path)!, clip)),
      ],
    };
  });
}
