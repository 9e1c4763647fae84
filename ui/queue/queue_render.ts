// The store action that turns the current edit into a new queue item: it
// snapshots the clips, adds the dropzone's branding, plans the render, names
// the output file, appends the item, clears what was queued from the import,
// records the job on the service and wakes the render runner.
import { resolveEditTemplate } from "../autoedit/edit_templates";
import type { AutoEditSummary, MusicSync } from "../autoedit/music_alignment";
import { renderedCutSync } from "./rendered_cut_sync";
import { clearStampsForQueuedRender } from "../autoedit/manual_edit_stamps";
import type { AppState } from "../core/app_store";
import { currentAuthToken } from "../core/auth_token";
import { authStore } from "../core/auth_store";
import { platform } from "../core/bridge";
import { defaultMarkers } from "../core/clip_helpers";
import { createRenderJob, downloadDzIntro, downloadDzLogo, downloadDzOutro, getVideoMetadata } from "../core/commands";
import {
  defaultFilmingMode, defaultTemplatePreset, dropzoneSlomoStyle, filmingModeFor, musicSwitchLeadClips,
} from "../core/dropzone_settings";
import { logToConsoleAndBackend } from "../core/logging";
import type { StoreApi } from "../core/store_kit";
import { expandIntercut } from "./intercut_expansion";
import { isAutoSendEligible } from "./queue_persistence";
import { queueScope, type QueueRenderOptions, type QueueScope } from "./queue_scope";
import { brandingClip, type RenderClip, type RenderQueueItem } from "./render_queue_item";
import { photosOfCustomer } from "../workflow/photo_owners";
import { planRenderItem } from "./render_item_plan";

export type { QueueRenderOptions };

export interface RenderQueueActions {
  queueRender(options?: QueueRenderOptions): Promise<void>;
}

type StoreSet = StoreApi<AppState>["setState"];
type StoreGet = () => AppState;

/** The runner looks at the queue this long after an item is added. */
export const RUNNER_WAKE_MS = 100;

const log = (line: string) => logToConsoleAndBackend(`[queueRender] ${line}`);
const one = (value: number | undefined) => (value === undefined ? "none" : value.toFixed(1));

/** "render_{ms}_{up to six base-36 characters}". */
export function renderIdSuffix(random: () => number = Math.random): string {
  return random().toString(36).substring(2, 8);
}

/** The customer's name as a file name: only A-Z, a-z and 0-9 kept, "Unknown" without a name. */
export function outputBaseName(name: string | undefined | null): string {
  return name ? name.replace(/[^A-Za-z0-9]/g, "_") : "Unknown";
}

async function renderOutputPath(baseName: string, now: number, suffix: string): Promise<string> {
  const { app, path } = platform;
  if (!app || !path) throw new Error("The application data folder is not available");
  return path.join(await app.appDataDir(), "renders", `${baseName}_${now}_${suffix}.mp4`);
}

async function dropzoneLogo(url: string | undefined): Promise<string | undefined> {
  if (!url) return undefined;
  try {
    const path = await downloadDzLogo(url);
    log(`DZ logo cached at: ${path}`);
    return path;
  } catch (failure) {
    console.warn("[queueRender] Failed to download DZ logo, rendering without it:", failure);
    return undefined;
  }
}

/** The intro or outro file and its length; none when there is none or it has no length. */
async function brandingFile(kind: "intro" | "outro", url: unknown): Promise<{ path: string; duration: number } | null> {
  if (typeof url !== "string" || url === "") return null;
  try {
    const path = await (kind === "intro" ? downloadDzIntro(url) : downloadDzOutro(url));
    const duration = (await getVideoMetadata(path)).duration;
    return duration > 0 ? { path, duration } : null;
  } catch (failure) {
    console.warn(`[queueRender] Failed to fetch DZ ${kind}, rendering without it:`, failure);
    return null;
  }
}

/** The item's fields that come from the moment it is added, not from the snapshot. */
function extrasNow(state: AppState, scope: QueueScope) {
  const extras = scope.customer ? state.renderExtrasByCustomer[scope.customer.id] : undefined;
  const fields: Pick<RenderQueueItem, "social_enabled" | "stills_enabled" | "imported_photos" | "selected_photos"> = {
    social_enabled: extras?.vertical ?? true,
    stills_enabled: extras?.stills ?? true,
  };
  const photos = photosOfCustomer(state.importedPhotos, state.importedVideos, scope.photoOwner,
    state.importHadMultiCustomers);
  if (photos.length > 0) {
    fields.imported_photos = photos;
    fields.selected_photos = (state.importedPhotoSelection ?? photos).filter((path) => photos.includes(path));
  }
  return fields;
}

function appendKeepingImport(set: StoreSet, get: StoreGet, item: RenderQueueItem, customerId: string): void {
  const wasSelected = get().selectedCustomerId === customerId;
  set((state) => {
    const owned = new Set(state.importedVideos.filter((c) => c.customer?.id === customerId).map((c) => c.path));
    // The customer's photos leave with their item, so no later item can take them.
    const ownPhotos = new Set(photosOfCustomer(state.importedPhotos, state.importedVideos, customerId,
      state.importHadMultiCustomers));
    const { [customerId]: _queued, ...summaries } = state.autoEditSummaryByCustomer;
    const changes: Partial<AppState> = {
      renderQueue: [...state.renderQueue, item],
      importedVideos: state.importedVideos.filter((clip) => !owned.has(clip.path)),
      importedPhotos: state.importedPhotos.filter((photo) => !ownPhotos.has(photo)),
      importedPhotoSelection: state.importedPhotoSelection?.filter((photo) => !ownPhotos.has(photo)) ?? null,
      autoEditSummary: null,
      musicSync: null,
      autoEditSummaryByCustomer: summaries,
    };
    if (state.selectedCustomerId === customerId) changes.selectedCustomerId = null;
    if (state.video && owned.has(state.video.path)) {
      changes.video = null;
      changes.markers = defaultMarkers;
    }
    if (state.customer?.id === customerId) {
      changes.customer = null;
      changes.filmingMode = defaultFilmingMode();
    }
    return changes;
  });
  if (wasSelected && get().selectedCustomerId === null) {
    const next = get().getVideoGroups().find((group) => group.customer);
    // The editor moves on to the next customer only where the operator is in it; the queue or the import stays in view.
    if (next?.customer) get().selectCustomer(next.customer.id, { skipLoad: get().view !== "edit" });
  }
}

function appendResettingImport(set: StoreSet, item: RenderQueueItem): void {
  set((state) => ({
    renderQueue: [...state.renderQueue, item],
    importedVideos: [], importedPhotos: [], importPath: "", importSource: "", importBatchId: "", processingStatus: "",
    wasDayImport: false, importHadMultiCustomers: false, isProcessing: false, importedPhotoSelection: null,
    video: null, customer: null, selectedTrack: null, markers: defaultMarkers, autoEditSummary: null,
    musicSync: null, filmingMode: defaultFilmingMode(), userPickedEditorClip: false, view: "import",
  }));
}

function recordRenderJob(item: RenderQueueItem, start: AppState, sync: Partial<MusicSync> | null): void {
  const token = currentAuthToken();
  const customerId = item.customer?.id;
  if (!token || !customerId) return;
  createRenderJob({
    customer_id: customerId,
    clips_data: item.source_clips,
    music_data: {
      selected_track_id: start.selectedTrack?.id ?? null,
      music_start_offset: sync?.music_start_offset ?? null,
      fade_out_at: sync?.fade_out_at ?? null,
    },
    output_path: item.output_path,
  }, token).catch((failure) => console.warn("[RenderSync] Failed to create render job on API:", failure));
}

async function queueOnce(set: StoreSet, get: StoreGet, options: QueueRenderOptions): Promise<void> {
  const start = get();
  const scope = queueScope(start, options);
  if ("refused" in scope) {
    set({ error: scope.refused });
    if (scope.toast) start.addNotification({ type: "error", message: scope.refused });
    return;
  }
  const { customerId, customer } = scope;
  const now = Date.now();
  const suffix = renderIdSuffix();
  const output_path = await renderOutputPath(outputBaseName(customer?.name), now, suffix);
  const logo_path = await dropzoneLogo(customer?.dropzone_logo_url ?? undefined);

  const mode = customerId ? filmingModeFor(customerId, start.filmingModeByCustomer) : start.filmingMode;
  const stored = customerId ? start.autoEditSummaryByCustomer[customerId] : undefined;
  const summary = (stored ? stored.summary : start.autoEditSummary) as Partial<AutoEditSummary> | null;
  const body = expandIntercut({
    sourceClips: scope.sourceClips, summary, scoped: !!stored, mode, importedVideos: start.importedVideos, customerId,
  });

  const cut = renderedCutSync(start.musicSync as Partial<MusicSync> | null, body, start.selectedTrack?.drop_time);
  if (cut.note) log(`music sync: ${cut.note}`);
  const sync = cut.sync;
  let offset = sync?.music_start_offset ?? undefined;
  let fadeOut = sync?.fade_out_at ?? undefined;
  const dropzone = authStore.getState().user?.dropzone;
  const clips: RenderClip[] = [...body];
  const intro = await brandingFile("intro", dropzone?.intro_video_url);
  if (intro) {
    clips.unshift(brandingClip("intro", intro.path, intro.duration, -1));
    const before = offset;
    if (offset !== undefined) offset -= intro.duration;
    if (fadeOut !== undefined) fadeOut += intro.duration;
    log(`Prepended DZ intro (${intro.duration.toFixed(1)}s); music_start_offset ${one(before)} → ${one(offset)}`);
  }
  const outro = await brandingFile("outro", dropzone?.outro_video_url);
  if (outro) {
    clips.push(brandingClip("outro", outro.path, outro.duration, body.length));
    log(`Appended DZ outro (${outro.duration.toFixed(1)}s); music timing unchanged`);
  }

  const plan = planRenderItem({
    clips, introLength: intro?.duration ?? 0, offset, fadeOut, musicSync: sync, mode,
    template: resolveEditTemplate(defaultTemplatePreset(), mode),
    preExit: (start.autoEditSummary as Partial<AutoEditSummary> | null)?.pre_exit_duration ?? 0,
    slomoOverride: dropzoneSlomoStyle(), leadClips: musicSwitchLeadClips(), track: start.selectedTrack,
    musicTracks: start.musicTracks, localMusicTracks: start.localMusicTracks,
  });

  const item: RenderQueueItem = {
    id: `render_${now}_${suffix}`,
    source_clips: scope.sourceClips,
    clips,
    ...plan,
    filming_mode: mode,
    output_path,
    status: "Queued",
    progress: 0,
    created_at: new Date().toISOString(),
    ...extrasNow(get(), scope),
  };
  if (customer) item.customer = customer;
  if (start.selectedTrack) item.music_track = start.selectedTrack;
  if (start.importSource) item.import_source = start.importSource;
  if (logo_path) item.logo_path = logo_path;
  if (options.autoSend) {
    if (isAutoSendEligible(item)) item.auto_send = true;
    else {
      console.log(`[queueRender] auto-send NOT armed for ${customer?.name || "Unknown"}: jump not telemetry-detected ` +
        "or no valid email on record — render queues for manual review/send");
    }
  }

  clearStampsForQueuedRender(customerId);
  if (customerId && scope.keepImportState) appendKeepingImport(set, get, item, customerId);
  else appendResettingImport(set, item);
  recordRenderJob(item, start, sync);
  setTimeout(() => get().startNextRender(), RUNNER_WAKE_MS);
}

export function renderQueueActions(set: StoreSet, get: StoreGet): RenderQueueActions {
  return {
    queueRender: async (options = {}) => {
      if (get().isQueueingRender) return;
      set({ isQueueingRender: true });
      try {
        await queueOnce(set, get, options);
      } finally {
        set({ isQueueingRender: false });
      }
    },
  };
}
