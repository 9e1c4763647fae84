// The render runner: takes the queued items one at a time, starts each final
// render in the core's single render slot, follows it by polling, and when
// the render is done runs the completion stages (stills, 9:16 reel, posters)
// before the item is Complete and offered for delivery. It also cancels a
// queued or running render.
import type { AppState } from "../core/app_store";
import type { RenderProgressInfo, RenderSequenceOptions } from "../core/backend_records";
import { cancelRender as cancelRenderCommand, getRenderProgress, renderSequence } from "../core/commands";
import { errorText } from "../core/error_text";
import type { StoreApi } from "../core/store_kit";
import { runCompletionStages, type StageResults } from "./completion_stages";
import { clipSpan } from "./completion_timing";
import type { RenderQueueItem } from "./render_queue_item";

export interface RenderRunnerState {
  /** A copy of the item being worked on, status "Processing"; null when the runner is idle. */
  activeRender: RenderQueueItem | null;
}

export interface RenderRunnerActions {
  startNextRender(): void;
  cancelRender(renderId: string): void;
}

type StoreSet = StoreApi<AppState>["setState"];
type StoreGet = () => AppState;

export const PROGRESS_POLL_MS = 500;
export const BUSY_RETRY_MS = 1000;
export const NEXT_AFTER_CANCEL_MS = 300;
const BUSY_MARK = "already in progress";

// The stall watchdog: a render whose progress has not moved for this long is
// taken as lost (its worker died without a last status) and is stopped, so it
// cannot hold the queue forever. A render of a longer video moves more slowly.
export const STALL_BASE_MS = 180_000;
export const STALL_MS_PER_VIDEO_SECOND = 3_000;

/** How long the render of `item` may go without any change of its progress. */
export function stallLimitMs(item: Pick<RenderQueueItem, "clips" | "replay_clip_index" | "replay_slomo_secs" | "replay_speed">): number {
  let seconds = (item.clips ?? []).reduce((sum, clip) => sum + clipSpan(clip), 0);
  if (item.replay_clip_index >= 0 && item.replay_slomo_secs > 0 && item.replay_speed > 0) {
    seconds += item.replay_slomo_secs / item.replay_speed;
  }
  return STALL_BASE_MS + STALL_MS_PER_VIDEO_SECOND * seconds;
}

export const stalledText = (limitMs: number) =>
  `The render made no progress for ${Math.round(limitMs / 1000)} s and was stopped. ` +
  "Retry it; if it stalls again, restart Sorvane.";

/** The options of the final render, from the item; keys without a value are left out. */
export function renderOptionsOf(item: RenderQueueItem): RenderSequenceOptions {
  const options: Record<string, unknown> = {
    clips: item.clips,
    output_path: item.output_path,
    music_path: item.music_track?.file_url,
    music_start_offset: item.music_start_offset,
    music_fade_out_at: item.music_fade_out_at,
    quality: "Final",
    logo_path: item.logo_path,
    customer_name: item.customer?.name,
    dropzone_name: item.customer?.dropzone_name,
    jump_date: item.customer?.jump_date,
    canopy_start_secs: item.canopy_start_secs,
    canopy_end_secs: item.canopy_end_secs,
    ending_style: item.ending_style,
    duck_intro: item.duck_intro,
    music_paths: item.music_paths,
    music_switch_secs: item.music_switch_secs,
    clip_transitions: item.clip_transitions,
    replay_clip_index: item.replay_clip_index,
    replay_at_secs: item.replay_at_secs,
    replay_slomo_secs: item.replay_slomo_secs,
    replay_speed: item.replay_speed,
    slomo_style: item.slomo_style,
  };
  for (const [key, value] of Object.entries(options)) {
    if (value === undefined || value === null) delete options[key];
  }
  return options as unknown as RenderSequenceOptions;
}

// The runner's own working state (not the store's): the one progress poll,
// the items whose completion stages run, and those whose remaining stages
// the operator cancelled.
let progressPoll: ReturnType<typeof setInterval> | null = null;
const completingRenders = new Set<string>();
const skippedStages = new Set<string>();

function stopProgressPoll(): void {
  if (progressPoll !== null) clearInterval(progressPoll);
  progressPoll = null;
}

/** Forgets the runner's working state (tests, and a new store). */
export function resetRenderRunner(): void {
  stopProgressPoll();
  completingRenders.clear();
  skippedStages.clear();
}

const withoutStage = ({ completion_stage: _stage, ...rest }: RenderQueueItem): RenderQueueItem => rest;

export function renderRunnerActions(set: StoreSet, get: StoreGet): RenderRunnerActions {
  const updateItem = (id: string, change: (item: RenderQueueItem) => RenderQueueItem) =>
    set((state) => ({ renderQueue: state.renderQueue.map((item) => (item.id === id ? change(item) : item)) }));

  const isActiveRender = (id: string) => {
    const { activeRender, renderQueue } = get();
    return activeRender?.id === id && activeRender.status === "Processing" &&
      renderQueue.some((item) => item.id === id && item.status === "Processing");
  };

  /** Ends the active render with `status` and `error`, then moves on. */
  const endRender = (id: string, status: "Failed" | "Cancelled", error: string | undefined) => {
    set((state) => ({
      activeRender: state.activeRender?.id === id ? null : state.activeRender,
      renderQueue: state.renderQueue.map((item) => {
        if (item.id !== id) return item;
        const { error: _previous, ...rest } = item;
        return error === undefined ? { ...rest, status } : { ...rest, status, error };
      }),
    }));
    get().startNextRender();
  };

  const finishItem = (id: string, results: StageResults) => {
    set((state) => {
      if (!state.renderQueue.some((item) => item.id === id && item.status === "Processing")) return state;
      return {
        activeRender: state.activeRender?.id === id ? null : state.activeRender,
        renderQueue: state.renderQueue.map((item) => {
          if (item.id !== id) return item;
          const done: RenderQueueItem = { ...withoutStage(item), status: "Complete", progress: 100, completed_at: new Date().toISOString() };
          if (results.socialOutputPath) done.social_output_path = results.socialOutputPath;
          if (results.thumbnailPath) done.thumbnail_path = results.thumbnailPath;
          if (results.emailThumbnailPath) done.email_thumbnail_path = results.emailThumbnailPath;
          if (results.stills) {
            done.imported_photos = [...results.stills];
            done.selected_photos = [...results.stills];
          }
          return done;
        }),
      };
    });
  };

  const complete = async (item: RenderQueueItem) => {
    const results = await runCompletionStages(item, {
      isActive: () => isActiveRender(item.id),
      skipRequested: () => skippedStages.has(item.id),
      setStage: (text) =>
        updateItem(item.id, (current) => (text === undefined ? withoutStage(current) : { ...current, completion_stage: text })),
    });
    if (results === null) return false;
    finishItem(item.id, results);
    return true;
  };

  const followRender = (item: RenderQueueItem, jobId: string) => {
    stopProgressPoll();
    const limit = stallLimitMs(item);
    let lastProgress: number | null = null;
    let lastChange = Date.now();

    const stalled = () => {
      if (Date.now() - lastChange < limit) return false;
      stopProgressPoll();
      console.warn(`[renderRunner] ${item.id}: no progress for ${Math.round(limit / 1000)} s; stopping the render`);
      cancelRenderCommand().catch(() => {});
      endRender(item.id, "Failed", stalledText(limit));
      return true;
    };

    const onProgress = async (info: RenderProgressInfo) => {
      if (info.progress !== lastProgress) {
        lastProgress = info.progress;
        lastChange = Date.now();
      }
      set((state) => ({
        activeRender: state.activeRender?.id === item.id ? { ...state.activeRender, progress: info.progress } : state.activeRender,
        renderQueue: state.renderQueue.map((queued) => (queued.id === item.id ? { ...queued, progress: info.progress } : queued)),
      }));
      if (info.status === "Complete") {
        if (completingRenders.has(item.id)) return;
        completingRenders.add(item.id);
        stopProgressPoll();
        let finished = false;
        try {
          finished = await complete(item);
        } finally {
          completingRenders.delete(item.id);
          skippedStages.delete(item.id);
        }
        if (finished) {
          get().startNextRender();
          get().maybeAutoSendNext();
        }
      } else if (info.status === "Failed" || info.status === "Cancelled") {
        stopProgressPoll();
        endRender(item.id, info.status, info.error ?? undefined);
      }
    };

    const tick = async () => {
      if (!isActiveRender(item.id)) return stopProgressPoll();
      if (completingRenders.has(item.id) || stalled()) return;
      let info: RenderProgressInfo;
      try {
        info = await getRenderProgress();
      } catch {
        return; // a failed poll is retried by the next tick
      }
      if (info.render_id && info.render_id !== jobId) return;
      if (!isActiveRender(item.id)) return stopProgressPoll();
      await onProgress(info);
    };
    progressPoll = setInterval(() => void tick(), PROGRESS_POLL_MS);
  };

  const launch = async (item: RenderQueueItem) => {
    let jobId: string;
    try {
      jobId = (await renderSequence(renderOptionsOf(item))).id;
    } catch (failure) {
      // A cancel or removal made while the core answered has settled the item.
      if (!isActiveRender(item.id)) return;
      const text = errorText(failure);
      if (text.includes(BUSY_MARK)) {
        set((state) => ({
          activeRender: state.activeRender?.id === item.id ? null : state.activeRender,
          renderQueue: state.renderQueue.map((queued) => {
            if (queued.id !== item.id) return queued;
            const { error: _error, ...rest } = queued;
            return { ...rest, status: "Queued", progress: 0 };
          }),
        }));
        setTimeout(() => get().startNextRender(), BUSY_RETRY_MS);
      } else {
        endRender(item.id, "Failed", text);
      }
      return;
    }
    if (!isActiveRender(item.id)) {
      cancelRenderCommand().catch(() => {});
      return;
    }
    followRender(item, jobId);
  };

  return {
    startNextRender: () => {
      const state = get();
      if (state.activeRender?.status === "Processing") return;
      const next = state.renderQueue.find((item) => item.status === "Queued");
      if (!next) return;
      set((current) => ({
        activeRender: { ...next, status: "Processing" },
        renderQueue: current.renderQueue.map((item) => (item.id === next.id ? { ...item, status: "Processing" } : item)),
      }));
      void launch(next);
    },

    cancelRender: (renderId) => {
      const wasActive = get().activeRender?.id === renderId;
      if (wasActive && completingRenders.has(renderId)) {
        // The video itself is finished and valid: only the stages still to
        // come are skipped, and the item completes with what it has.
        skippedStages.add(renderId);
        console.log(`[renderRunner] ${renderId}: cancel after the render finished; skipping the remaining stages`);
        return;
      }
      if (wasActive) {
        stopProgressPoll();
        cancelRenderCommand().catch(() => {});
      }
      set((state) => ({
        activeRender: state.activeRender?.id === renderId ? null : state.activeRender,
        renderQueue: state.renderQueue.map((item) => (item.id === renderId ? { ...item, status: "Cancelled" } : item)),
      }));
      if (wasActive) setTimeout(() => get().startNextRender(), NEXT_AFTER_CANCEL_MS);
    },
  };
}
