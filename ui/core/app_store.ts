// The application store: all working state of the interface in one place.
// Each concern owns its keys and actions; the shell keys are set up here,
// and the keys of concerns built later start at their initial values.
import { autoEditActions, type AutoEditActions } from "../autoedit/auto_edit_action";
import { clearManualEditStamps } from "../autoedit/manual_edit_stamps";
import { initialMarkers, markersActions, type MarkersActions } from "../autoedit/markers_store";
import { initialMusicLibrary, musicLibraryActions, type MusicLibraryActions } from "../autoedit/music_library_store";
import type { MusicTrack } from "./backend_records";
import type { CardMonitorRow, StorageSafety, StorageSafetyActions } from "../cards/card_types";
import type { ImportedClip } from "../workflow/imported_clip";
import { defaultMarkers, type Markers } from "./clip_helpers";
import { defaultFilmingMode } from "./dropzone_settings";
import { newImportBatchId } from "./import_batch_id";
import { newToastId, toastDuration, type Toast } from "./notifications";
import { create } from "./store_kit";
import { clipActions, type ClipActions } from "../workflow/clip_actions";
import {
  customerSelectionActions, initialCustomerSelection, type CustomerSelectionActions, type CustomerSelectionState,
} from "../workflow/customer_selection_actions";
import { editorClipActions, type EditorClipActions } from "../workflow/editor_clip_actions";
import { importBatchActions, type ImportBatchActions } from "../workflow/import_batch_actions";
import { laterWorkflowActions, type LaterWorkflowActions } from "../workflow/later_workflow_actions";
import { loadRenderQueue } from "../queue/queue_persistence";
import { renderQueueActions, type RenderQueueActions } from "../queue/queue_render";
import { renderRunnerActions, type RenderRunnerActions, type RenderRunnerState } from "../queue/render_runner";
import type { RenderQueueItem } from "../queue/render_queue_item";
import { deliveryActions, initialDelivery, type DeliveryActions, type DeliveryState } from "../delivery/send_render";
import { queueEditingActions, type QueueEditingActions } from "../queue/queue_editing";
import { batchActions, type BatchActions, type BatchState } from "../queue/batch_actions";

export type View = "import" | "edit" | "queue";

export interface RenderExtras {
  vertical: boolean;
  stills: boolean;
}

export interface CustomerSummary {
  summary: unknown;
  musicSync: unknown;
}

export interface AppState
  extends MarkersActions, MusicLibraryActions, ImportBatchActions, ClipActions, LaterWorkflowActions,
    CustomerSelectionState, CustomerSelectionActions, EditorClipActions, AutoEditActions, RenderQueueActions,
    RenderRunnerState, RenderRunnerActions, DeliveryState, DeliveryActions, QueueEditingActions, BatchState,
    BatchActions {
  // view and import shell
  view: View;
  importedVideos: ImportedClip[];
  selectedCustomerId: string | null;
  autoEditSummaryByCustomer: Record<string, CustomerSummary>;
  importActions: Record<string, unknown> | null;
  storageSafety: StorageSafety | null;
  storageSafetyActions: StorageSafetyActions | null;
  renderExtrasByCustomer: Record<string, RenderExtras>;
  cardMonitorRows: CardMonitorRow[];
  importedPhotos: string[];
  importPath: string;
  importSource: string;
  importBatchId: string;
  wasDayImport: boolean;
  importHadMultiCustomers: boolean;
  importedPhotoSelection: string[] | null;
  isProcessing: boolean;
  processingStatus: string;
  isLoading: boolean;
  error: string | null;
  notifications: Toast[];
  // keys of the concerns that build on the shell
  autoEditSummary: unknown;
  musicSync: unknown;
  selectedTrack: MusicTrack | null;
  musicTracks: MusicTrack[];
  localMusicTracks: MusicTrack[];
  randomMusicMode: boolean;
  markers: Markers;
  markersHistory: Markers[];
  markersHistoryIndex: number;
  renderQueue: RenderQueueItem[];
  isQueueingRender: boolean;
  isBatchProcessing: boolean;

  setView(view: View): void;
  registerImportActions(actions: Record<string, unknown> | null): void;
  setRenderExtras(customerId: string, changes: Partial<RenderExtras>): void;
  setImportedPhotoSelection(paths: string[]): void;
  setImportedVideos(clips: ImportedClip[]): void;
  setImportPath(path: string): void;
  setImportSource(label: string): void;
  clearImport(): void;
  updateClipTrim(path: string, trimIn: number, trimOut: number): void;
  toggleClipIncluded(path: string): void;
  addNotification(toast: Omit<Toast, "id">): string;
  removeNotification(id: string): void;
}

export const DEFAULT_RENDER_EXTRAS: RenderExtras = { vertical: true, stills: true };

const customerCount = (clips: ImportedClip[]) =>
  new Set(clips.map((clip) => clip.customer?.id).filter((id) => id !== undefined)).size;

export const useAppStore = create<AppState>()((set, get) => ({
  view: "import",
  importedVideos: [],
  selectedCustomerId: null,
  autoEditSummaryByCustomer: {},
  importActions: null,
  storageSafety: null,
  storageSafetyActions: null,
  renderExtrasByCustomer: {},
  cardMonitorRows: [],
  importedPhotos: [],
  importPath: "",
  importSource: "",
  importBatchId: "",
  wasDayImport: false,
  importHadMultiCustomers: false,
  importedPhotoSelection: null,
  isProcessing: false,
  processingStatus: "",
  isLoading: false,
  error: null,
  notifications: [],

  ...initialCustomerSelection(),
  autoEditSummary: null,
  musicSync: null,
  ...initialMusicLibrary(),
  ...initialMarkers,
  renderQueue: loadRenderQueue(),
  isQueueingRender: false,
  isBatchProcessing: false,
  activeRender: null,
  ...initialDelivery(),
  batchProgress: null,

  ...importBatchActions(set, get),
  ...clipActions(set, get),
  ...laterWorkflowActions(set, get),
  ...customerSelectionActions(set, get),
  ...editorClipActions(set, get),
  ...autoEditActions(set, get),
  ...renderQueueActions(set, get),
  ...renderRunnerActions(set, get),
  ...deliveryActions(set, get),
  ...queueEditingActions(set, get),
  ...batchActions(set, get),

  setView: (view) => set({ view }),
  registerImportActions: (importActions) => set({ importActions }),

  setRenderExtras: (customerId, changes) =>
    set((state) => ({
      renderExtrasByCustomer: {
        ...state.renderExtrasByCustomer,
        [customerId]: { ...(state.renderExtrasByCustomer[customerId] ?? DEFAULT_RENDER_EXTRAS), ...changes },
      },
    })),

  setImportedPhotoSelection: (paths) =>
    set((state) => ({ importedPhotoSelection: paths.filter((path) => state.importedPhotos.includes(path)) })),

  setImportedVideos: (clips) => {
    clearManualEditStamps();
    const importBatchId = newImportBatchId();
    set({
      importedVideos: clips.map((clip) => ({ ...clip, import_batch: importBatchId })),
      selectedCustomerId: null,
      autoEditSummaryByCustomer: {},
      importBatchId,
      wasDayImport: false,
      importHadMultiCustomers: customerCount(clips) > 1,
      importedPhotoSelection: null,
      isProcessing: false,
      processingStatus: "",
    });
  },

  setImportPath: (importPath) => set({ importPath }),
  setImportSource: (importSource) => set({ importSource }),

  clearImport: () => {
    clearManualEditStamps();
    set({
      importedVideos: [], importedPhotos: [], selectedCustomerId: null, video: null, customer: null,
      selectedTrack: null, autoEditSummary: null, musicSync: null, importedPhotoSelection: null,
      autoEditSummaryByCustomer: {}, importPath: "", importSource: "", importBatchId: "", processingStatus: "",
      wasDayImport: false, importHadMultiCustomers: false, userPickedEditorClip: false, isProcessing: false,
      markers: defaultMarkers, filmingMode: defaultFilmingMode(),
    });
  },

  updateClipTrim: (path, trimIn, trimOut) =>
    set((state) => ({
      importedVideos: state.importedVideos.map((clip) =>
        clip.path === path ? { ...clip, trim_in: trimIn, trim_out: trimOut } : clip),
    })),

  // A clip the operator brings in that no cut has trimmed plays whole from its start; its in
  // point says so, so a cut kept for hand trims does not take it for footage that joined later.
  toggleClipIncluded: (path) =>
    set((state) => ({
      importedVideos: state.importedVideos.map((clip) => {
        if (clip.path !== path) return clip;
        if (clip.included !== false) return { ...clip, included: false };
        return { ...clip, included: true, ...(clip.trim_in === undefined ? { trim_in: 0 } : {}) };
      }),
    })),

  addNotification: (toast) => {
    const id = newToastId();
    set((state) => ({ notifications: [...state.notifications, { ...toast, id }] }));
    setTimeout(() => get().removeNotification(id), toastDuration(toast));
    return id;
  },

  removeNotification: (id) =>
    set((state) =>
      state.notifications.some((toast) => toast.id === id)
        ? { notifications: state.notifications.filter((toast) => toast.id !== id) }
        : state),

  ...markersActions(set, get),
  ...musicLibraryActions(set, get),
}));

/**
 * The summary map with the selected customer's last automatic edit kept,
 * when there is one to keep; merge the result into the store.
 */
export function snapshotCustomerSummary(state: AppState): Pick<AppState, "autoEditSummaryByCustomer"> {
  const id = state.selectedCustomerId;
  const hasClips = id !== null && state.importedVideos.some((clip) => clip.customer?.id === id);
  if (!id || state.autoEditSummary == null || !hasClips) {
    return { autoEditSummaryByCustomer: state.autoEditSummaryByCustomer };
  }
  return {
    autoEditSummaryByCustomer: {
      ...state.autoEditSummaryByCustomer,
      [id]: { summary: state.autoEditSummary, musicSync: state.musicSync },
    },
  };
}
