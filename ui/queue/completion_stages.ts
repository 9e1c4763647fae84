// What is made after the final render, before the item is offered for
// delivery: stills from the video when the customer has no photos, the 9:16
// reel, and the two posters. A stage that fails is logged and skipped; the
// item completes with what the others made.
import { platform } from "../core/bridge";
import {
  extractFrame, extractHeroStills, getRenderProgress, getVideoMetadata, readImageBase64, renderVerticalSequence,
  saveBase64Image,
} from "../core/commands";
import type { VerticalSequenceOptions } from "../core/backend_records";
import {
  fallbackFrameTime, introSeconds, outroSeconds, pickDeliveryFrame, stillTimestamps, verticalMusicOffset,
  verticalReelClips,
} from "./completion_timing";
import { composeDeliveryPosters } from "./delivery_posters";
import type { RenderQueueItem } from "./render_queue_item";

export const STAGE_STILLS = "Extracting stills…";
export const STAGE_REEL = "Rendering 9:16 vertical…";
export const STAGE_POSTERS = "Capturing delivery thumbnail…";
export const REEL_POLL_MS = 500;

/** The reel's stage line: with its percentage once the core tells how far the reel is. */
export function reelStageText(percent: number | null | undefined): string {
  return typeof percent === "number" && Number.isFinite(percent) ? `${STAGE_REEL} ${Math.round(percent)}%` : STAGE_REEL;
}

/** Follows the running reel into the stage line until the returned stop is called. */
function followReel(setStage: (text: string) => void): () => void {
  let stopped = false;
  let shown = STAGE_REEL;
  const timer = setInterval(() => {
    getRenderProgress().then((info) => {
      const text = reelStageText(info.reel_progress);
      if (stopped || text === shown) return;
      shown = text;
      setStage(text);
    }, () => {}); // a failed poll is retried by the next one
  }, REEL_POLL_MS);
  return () => {
    stopped = true;
    clearInterval(timer);
  };
}

/** The canvas work of the stages; tests stand in for it where the page has no canvas. */
export const stageTools = { composeDeliveryPosters };

/** What the stages made; a key is absent when its stage made nothing. */
export interface StageResults {
  stills?: string[];
  socialOutputPath?: string;
  thumbnailPath?: string;
  emailThumbnailPath?: string;
}

/** How the stages learn what happened to the item while they waited. */
export interface StageHooks {
  /** False once the item was cancelled before its render finished, or removed. */
  isActive(): boolean;
  /** True once the operator cancelled after the render itself finished. */
  skipRequested(): boolean;
  /** Shows the running stage on the item; undefined clears it. */
  setStage(text: string | undefined): void;
}

/** A file of the item in the renders folder, named from the item's id. */
async function rendersFile(item: RenderQueueItem, suffix: string): Promise<string> {
  const { app, path } = platform;
  if (!app || !path) throw new Error("The application data folder is not available");
  return path.join(await app.appDataDir(), "renders", `${item.id}${suffix}`);
}

const renderDuration = async (item: RenderQueueItem) => (await getVideoMetadata(item.output_path)).duration;

const hasPhotos = (item: RenderQueueItem) =>
  (item.imported_photos?.length ?? 0) > 0 || (item.selected_photos?.length ?? 0) > 0;

/** Stills of the body of the final render (intro and outro left out). */
export async function extractFallbackStills(item: RenderQueueItem): Promise<string[]> {
  const duration = await renderDuration(item);
  const times = stillTimestamps(duration, introSeconds(item), duration - outroSeconds(item));
  if (times.length === 0) return [];
  return extractHeroStills(item.output_path, await rendersFile(item, "_fallback_stills"), times);
}

/** The 9:16 reel of the jump; null when the item has no jump clip to make one from. */
export async function renderSocialReel(item: RenderQueueItem): Promise<string | null> {
  const reel = verticalReelClips(item);
  if (reel.length === 0) return null;
  const options: VerticalSequenceOptions = {
    clips: reel.map((clip) => ({
      path: clip.path,
      trim_in: clip.trim_in,
      trim_out: clip.trim_out,
      video_type: clip.video_type,
      crop_center_x: Number.isFinite(clip.face_center_x) ? clip.face_center_x : undefined,
    })),
    output_path: await rendersFile(item, "_social.mp4"),
    music_path: item.music_track?.file_url,
    music_start_offset: verticalMusicOffset(reel, item.music_track),
  };
  return renderVerticalSequence(options);
}

/** The frame a second after the exit (else one of the final render) as the two posters. */
export async function makeDeliveryThumbnail(item: RenderQueueItem): Promise<{ poster: string; emailPoster: string }> {
  const framePath = await rendersFile(item, "_delivery_frame.jpg");
  let frame: string | null = null;
  const exit = pickDeliveryFrame(item);
  if (exit) {
    try {
      frame = await extractFrame(exit.path, exit.time, framePath);
      console.log(`[DeliveryThumbnail] Exit frame: ${frame} @ ${exit.time.toFixed(2)}s (exit + 1s)`);
    } catch (failure) {
      console.warn("[DeliveryThumbnail] Exit-frame extraction failed, falling back to final render:", failure);
    }
  }
  const duration = await renderDuration(item);
  if (frame === null) {
    const time = fallbackFrameTime(duration, introSeconds(item), outroSeconds(item));
    frame = await extractFrame(item.output_path, time, framePath);
    console.log(`[DeliveryThumbnail] Fallback frame from final render @ ${time.toFixed(2)}s`);
  }
  const posters = await stageTools.composeDeliveryPosters(await readImageBase64(frame), duration);
  const poster = await saveBase64Image(await rendersFile(item, "_poster.jpg"), posters.poster);
  const emailPoster = await saveBase64Image(await rendersFile(item, "_poster_email.jpg"), posters.emailPoster);
  return { poster, emailPoster };
}

/**
 * Runs the stages in order. Null when the item was cancelled or removed
 * meanwhile (nothing of it is to change); otherwise what was made, also when
 * the operator asked to skip the stages still to come.
 */
export async function runCompletionStages(item: RenderQueueItem, hooks: StageHooks): Promise<StageResults | null> {
  const results: StageResults = {};
  const stop = () => !hooks.isActive();

  if (item.stills_enabled !== false && !hasPhotos(item)) {
    hooks.setStage(STAGE_STILLS);
    try {
      const stills = await extractFallbackStills(item);
      if (stills.length > 0) results.stills = stills;
    } catch (failure) {
      console.warn("Fallback still generation failed:", failure);
    }
  }
  if (stop()) return null;

  if (item.social_enabled !== false && !hooks.skipRequested()) {
    hooks.setStage(STAGE_REEL);
    const stopFollowing = followReel(hooks.setStage);
    try {
      const reel = await renderSocialReel(item);
      if (reel) results.socialOutputPath = reel;
    } catch (failure) {
      console.warn("Social reel generation failed:", failure);
    } finally {
      stopFollowing();
      hooks.setStage(undefined);
    }
    if (stop()) return null;
  }

  if (!hooks.skipRequested()) {
    hooks.setStage(STAGE_POSTERS);
    try {
      const posters = await makeDeliveryThumbnail(item);
      results.thumbnailPath = posters.poster;
      results.emailThumbnailPath = posters.emailPoster;
    } catch (failure) {
      console.warn("Delivery thumbnail generation failed:", failure);
    } finally {
      hooks.setStage(undefined);
    }
    if (stop()) return null;
  }
  return results;
}
