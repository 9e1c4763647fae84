// Store keys and actions for the customer the operator works on: the
// customer groups of the import, the selected group, the day's bookings and
// the customers offered for assignment, each customer's filming mode, and
// the editor's player state.
import type { AppState } from "../core/app_store";
import { snapshotCustomerSummary } from "../core/app_store";
import { currentAuthToken } from "../core/auth_token";
import type { Customer, VideoInfo } from "../core/backend_records";
import { pickEditorClip, type Markers } from "../core/clip_helpers";
import { fetchCustomersToday } from "../core/commands";
import { defaultFilmingMode, filmingModeFor } from "../core/dropzone_settings";
import { localDateString } from "../core/local_date";
import { openItemsOf } from "../queue/render_queue_item";
import type { StoreApi } from "../core/store_kit";
import { withCustomer } from "./clip_actions";
import { clipsOfCustomerId, videoGroups, type VideoGroup } from "./customer_groups";
import { isFinishedCustomer } from "./editor_clip_actions";
import { clipsForFilmingMode } from "./filming_mode_rules";
import type { ClipRole, FilmingMode, ImportedClip } from "./imported_clip";

export interface CustomerSelectionState {
  video: VideoInfo | null;
  videoType: ClipRole;
  customer: Customer | null;
  availableCustomers: Customer[];
  dayManifest: Customer[];
  filmingMode: FilmingMode;
  filmingModeByCustomer: Record<string, FilmingMode>;
  isPlaying: boolean;
  currentTime: number;
  isFullscreen: boolean;
  userPickedEditorClip: boolean;
}

export interface SelectOptions {
  /** The caller loads a clip of the group itself. */
  skipLoad?: boolean;
}

export interface CustomerSelectionActions {
  getVideoGroups(): VideoGroup[];
  selectCustomer(customerId: string | null, options?: SelectOptions): void;
  loadAvailableCustomers(): Promise<void>;
  loadDayManifest(): Promise<void>;
  assignCustomerToAll(customer: Customer): Promise<void>;
  setFilmingMode(mode: FilmingMode): void;
  setCustomerFilmingMode(customerId: string, mode: FilmingMode): void;
  setIsPlaying(value: boolean): void;
  setCurrentTime(value: number): void;
  setIsFullscreen(value: boolean): void;
  setUserPickedEditorClip(value: boolean): void;
}

export function initialCustomerSelection(): CustomerSelectionState {
  return {
    video: null,
    videoType: "background",
    customer: null,
    availableCustomers: [],
    dayManifest: [],
    filmingMode: defaultFilmingMode(),
    filmingModeByCustomer: {},
    isPlaying: false,
    currentTime: 0,
    isFullscreen: false,
    userPickedEditorClip: false,
  };
}

/** The editor's markers following the loaded clip's new opening and end. */
function movedMarkers(state: AppState, clip: ImportedClip): Markers {
  const markers = { ...state.markers, trim_out: clip.trim_out ?? state.markers.trim_out };
  if (clip.deploy_time !== undefined) markers.deploy_time = clip.deploy_time;
  return markers;
}

export function customerSelectionActions(
  set: StoreApi<AppState>["setState"],
  get: () => AppState,
): CustomerSelectionActions {
  // The lists are conveniences: a failed load keeps what was there and the next load tries again.
  const customersOfDay = async (jumpDate?: string): Promise<Customer[] | null> => {
    try {
      return await fetchCustomersToday(currentAuthToken(), jumpDate);
    } catch {
      return null;
    }
  };

  return {
    getVideoGroups: () => videoGroups(get().importedVideos),

    selectCustomer(customerId, options = {}) {
      const state = get();
      if (customerId === null) {
        set({ ...snapshotCustomerSummary(state), selectedCustomerId: null });
        return;
      }
      const clips = clipsOfCustomerId(state.importedVideos, customerId);
      if (clips.length === 0) {
        const cleared = { ...snapshotCustomerSummary(state), selectedCustomerId: customerId, autoEditSummary: null, musicSync: null };
        // Their footage has gone on to the queue: their rows there are where they stand.
        if (openItemsOf(customerId, state.renderQueue).length > 0) {
          set({ ...cleared, view: "queue" });
          return;
        }
        // A booking without footage yet: the layout shows its booking card.
        if (!state.dayManifest.some((booked) => booked.id === customerId)) return;
        set({ ...snapshotCustomerSummary(state), selectedCustomerId: customerId, view: "edit", autoEditSummary: null, musicSync: null });
        return;
      }
      const loadedPath = state.video?.path;
      if (state.selectedCustomerId === customerId && clips.some((clip) => clip.path === loadedPath)) {
        set({ view: "edit" });
        return;
      }
      const { autoEditSummaryByCustomer } = snapshotCustomerSummary(state);
      const kept = autoEditSummaryByCustomer[customerId];
      set({
        autoEditSummaryByCustomer,
        selectedCustomerId: customerId,
        filmingMode: filmingModeFor(customerId, state.filmingModeByCustomer),
        autoEditSummary: kept?.summary ?? null,
        musicSync: kept?.musicSync ?? null,
        userPickedEditorClip: false,
      });
      if (options.skipLoad) return;
      const clip = pickEditorClip(clips) ?? clips[0];
      void get().loadVideo(clip.path, clip.customer, clip.video_type ?? "background");
    },

    async loadAvailableCustomers() {
      const customers = await customersOfDay();
      if (customers) set({ availableCustomers: customers });
    },

    async loadDayManifest() {
      const manifest = await customersOfDay(localDateString());
      if (manifest) set({ dayManifest: manifest });
    },

    async assignCustomerToAll(customer) {
      set((state) => ({ importedVideos: state.importedVideos.map((clip) => withCustomer(clip, customer)), customer }));
      if (isFinishedCustomer(customer)) return;
      try {
        await get().restoreEditSession(customer.id);
      } catch {
        // The fresh import stays as it is; the operator keeps working on it.
      }
    },

    setFilmingMode: (filmingMode) => set({ filmingMode }),

    setCustomerFilmingMode(customerId, mode) {
      set((state) => {
        const importedVideos = clipsForFilmingMode(state.importedVideos, customerId, mode);
        const loadedPath = state.video?.path;
        const before = state.importedVideos.find((clip) => clip.path === loadedPath);
        const after = importedVideos.find((clip) => clip.path === loadedPath);
        const loadedMoved = !!before && !!after &&
          (before.deploy_time !== after.deploy_time || before.trim_out !== after.trim_out);
        return {
          importedVideos,
          ...(loadedMoved ? { markers: movedMarkers(state, after) } : {}),
          filmingModeByCustomer: { ...state.filmingModeByCustomer, [customerId]: mode },
          ...(state.customer?.id === customerId ? { filmingMode: mode } : {}),
        };
      });
    },

    setIsPlaying: (isPlaying) => set({ isPlaying }),
    setCurrentTime: (currentTime) => set({ currentTime }),
    setIsFullscreen: (isFullscreen) => set({ isFullscreen }),
    setUserPickedEditorClip: (userPickedEditorClip) => set({ userPickedEditorClip }),
  };
}
