// A stand-in for the application core in unit tests: every command the
// interface invokes answers from canned data (fake_answers.ts), a test may
// replace any answer or failure, and render progress, upload progress and
// the two copy events are driven by the test.
import type {
  Customer, MediaCopyFileComplete, MediaCopyProgress, MusicTrack, RemovableDrive, RenderProgressInfo,
  UploadProgressInfo,
} from "../backend_records";
import type { CommandName } from "../command_call";
import { BRANCHED_ERRORS } from "./branched_errors";
import { cannedAnswers } from "./fake_answers";

export { FAKE_APP_DATA } from "./fake_answers";

export type CommandArgs = Record<string, unknown>;
export type FakeHandler = (args: CommandArgs, backend: FakeBackend) => unknown;

export interface CommandCall {
  command: string;
  args: CommandArgs;
}

type EventHandler = (event: { event: string; payload: unknown }) => void;

const IDLE_RENDER: RenderProgressInfo = { render_id: null, progress: 0, status: "Queued", error: null };
const NO_UPLOAD: UploadProgressInfo = { bytes_uploaded: 0, bytes_total: 0, percent: 0 };

export class FakeBackend {
  /** Every invocation in order, with the exact argument object sent. */
  calls: CommandCall[] = [];
  customers: Customer[] = [];
  musicTracks: MusicTrack[] = [];
  drives: RemovableDrive[] = [];
  /** Files the fake core knows: path -> size in bytes. */
  files = new Map<string, number>();
  editSessions = new Map<string, unknown>();
  /** The operating system's credential store: key -> secret. */
  credentials = new Map<string, string>();
  render: RenderProgressInfo = { ...IDLE_RENDER };
  uploads = new Map<string, UploadProgressInfo>();
  lastUpload: UploadProgressInfo = { ...NO_UPLOAD };
  private overrides = new Map<string, FakeHandler>();
  private listeners = new Map<string, Set<EventHandler>>();
  private renderCount = 0;

  reset(): void {
    // A test may have replaced a method on the instance itself.
    for (const key of Object.keys(this)) delete (this as Record<string, unknown>)[key];
    Object.assign(this, new FakeBackend());
  }

  /** Answers `command` with `value`, or with what `handler(args)` returns or throws. */
  answer(command: CommandName, value: unknown): void {
    this.overrides.set(command, typeof value === "function" ? (value as FakeHandler) : () => value);
  }

  /** Makes `command` fail with the error text `text`. */
  fail(command: CommandName, text: string): void {
    this.overrides.set(command, () => {
      throw text;
    });
  }

  callsOf(command: CommandName): CommandArgs[] {
    return this.calls.filter((call) => call.command === command).map((call) => call.args);
  }

  async invoke(command: string, args: CommandArgs = {}): Promise<unknown> {
    this.calls.push({ command, args });
    await Promise.resolve(); // answers arrive later, as they do from the core
    const handler = this.overrides.get(command) ?? cannedAnswers[command as CommandName];
    if (!handler) throw BRANCHED_ERRORS.commandNotFound(command);
    return handler(args, this);
  }

  // Render progress, as `get_render_progress` reports it.

  startRender(): string {
    if (this.render.status === "Processing") throw BRANCHED_ERRORS.renderAlreadyInProgress;
    this.renderCount += 1;
    this.render = { render_id: `render-${this.renderCount}`, progress: 0, status: "Processing", error: null };
    return this.render.render_id!;
  }
  setRenderProgress(progress: number): void {
    this.render = { ...this.render, progress };
  }
  /** How far a running 9:16 reel is; null: none runs. */
  setReelProgress(percent: number | null): void {
    this.render = { ...this.render, reel_progress: percent };
  }
  completeRender(): void {
    this.render = { ...this.render, progress: 100, status: "Complete", error: null };
  }
  failRender(error: string): void {
    this.render = { ...this.render, status: "Failed", error };
  }
  cancelRender(): void {
    this.render = { ...this.render, progress: 0, status: "Cancelled", error: BRANCHED_ERRORS.renderCancelled };
  }

  // Upload progress, as `get_upload_progress` reports it.

  setUploadProgress(progressId: string, bytesUploaded: number, bytesTotal: number, parts?: [number, number]): void {
    const progress: UploadProgressInfo = {
      bytes_uploaded: bytesUploaded,
      bytes_total: bytesTotal,
      percent: bytesTotal > 0 ? (bytesUploaded / bytesTotal) * 100 : 0,
      parts_completed: parts?.[0] ?? null,
      parts_total: parts?.[1] ?? null,
    };
    this.uploads.set(progressId || "__global__", progress);
    this.lastUpload = progress;
  }
  uploadProgress(progressId: string): UploadProgressInfo {
    if (progressId === "__global__") return this.lastUpload;
    return this.uploads.get(progressId) ?? { ...NO_UPLOAD };
  }

  // Events.

  listen(event: string, handler: EventHandler): () => void {
    if (!this.listeners.has(event)) this.listeners.set(event, new Set());
    this.listeners.get(event)!.add(handler);
    return () => this.unlisten(event, handler);
  }
  unlisten(event: string, handler: EventHandler): void {
    this.listeners.get(event)?.delete(handler);
  }
  listenerCount(event: string): number {
    return this.listeners.get(event)?.size ?? 0;
  }
  emit(event: string, payload: unknown): void {
    for (const handler of [...(this.listeners.get(event) ?? [])]) handler({ event, payload });
  }
  emitCopyProgress(payload: MediaCopyProgress): void {
    this.emit("media-copy-progress", payload);
  }
  emitCopyFileComplete(payload: MediaCopyFileComplete): void {
    this.emit("media-copy-file-complete", payload);
  }
}

/** The one fake core the unit tests' bridge talks to; reset before every test. */
export const fakeBackend = new FakeBackend();

/** A promise with its settle functions, for answers a test releases later. */
export function deferred<T>() {
  let resolve!: (value: T) => void;
  let reject!: (reason: unknown) => void;
  const promise = new Promise<T>((res, rej) => {
    resolve = res;
    reject = rej;
  });
  return { promise, resolve, reject };
}
