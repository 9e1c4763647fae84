// Store actions on single clips and groups of clips: camera sources of a
// two-camera customer, the clip's role, its canopy speech and its customer.
import { baseName, clipName } from "../core/clip_helpers";
import { hasManualEdits } from "../autoedit/manual_edit_stamps";
import type { AppState } from "../core/app_store";
import type { Customer, SpeechWindow } from "../core/backend_records";
import { detectCanopySpeech } from "../core/commands";
import { logToBackend } from "../core/logging";
import type { StoreApi } from "../core/store_kit";
import { combiCameraSources } from "./combi_camera_sources";
import type { ClipRole, ImportedClip } from "./imported_clip";
import { customerIdsOf } from "./qr_evidence";

export interface ClipActions {
  /** True when the customer's clips come from two or more cards and sources were assigned. */
  assignCombiCameraSources(customerId: string): boolean;
  updateVideoType(path: string, type: ClipRole): void;
  analyzeCanopySpeech(path: string): Promise<SpeechWindow[]>;
  setClipCustomer(path: string, customer?: Customer | null): void;
  assignCustomerToGroup(paths: string[], customer: Customer): void;
}


/** The clip belonging to `customer` (to nobody without one), its lookup error forgotten. */
export function withCustomer(clip: ImportedClip, customer: Customer | null | undefined): ImportedClip {
  const { customer: _previous, customer_error: _error, ...rest } = clip;
  return customer ? { ...rest, customer } : rest;
}

export function clipActions(set: StoreApi<AppState>["setState"], get: () => AppState): ClipActions {
  const replaceClip = (path: string, change: (clip: ImportedClip) => ImportedClip) =>
    set((state) =>
      state.importedVideos.some((clip) => clip.path === path)
        ? { importedVideos: state.importedVideos.map((clip) => (clip.path === path ? change(clip) : clip)) }
        : state);

  return {
    assignCombiCameraSources(customerId) {
      const clips = combiCameraSources(get().importedVideos, customerId);
      if (!clips) return false;
      set({ importedVideos: clips });
      get().setCustomerFilmingMode(customerId, "combi");
      return true;
    },

    updateVideoType(path, type) {
      const clip = get().importedVideos.find((candidate) => candidate.path === path);
      if (!clip || clip.video_type === type) return;
      logToBackend(`retype ${clipName(clip)}: ${clip.video_type ?? "—"} → ${type} (trims reset to full length)`);
      const { needs_review: _review, ...rest } = clip;
      const retyped: ImportedClip = {
        ...rest, video_type: type, trim_in: 0, included: true,
        ...(clip.duration !== undefined ? { trim_out: clip.duration } : {}),
      };
      replaceClip(path, () => retyped);

      const state = get();
      const scopeCustomer = clip.customer?.id ?? state.selectedCustomerId ?? undefined;
      if (state.autoEditSummary != null && !hasManualEdits(state.importedVideos, scopeCustomer)) {
        if (scopeCustomer) state.autoEdit({ customerId: scopeCustomer, reason: "retype" });
        else if (customerIdsOf(state.importedVideos).size <= 1) state.autoEdit({ reason: "retype" });
      }

      const loaded = get().video;
      if (loaded?.path === path) {
        const now = get().importedVideos.find((candidate) => candidate.path === path) ?? retyped;
        set({
          videoType: type,
          markers: {
            trim_in: now.trim_in ?? 0,
            trim_out: now.trim_out ?? loaded.duration,
            exit_time: now.exit_time ?? 0.1 * loaded.duration,
            deploy_time: now.deploy_time ?? 0.5 * loaded.duration,
          },
        });
      }
    },

    async analyzeCanopySpeech(path) {
      try {
        const result = await detectCanopySpeech(path);
        const windows = result.speech_windows ?? [];
        logToBackend(`canopy speech ${baseName(path)}: ${result.detection_method}, ${windows.length} window(s), floor ${Number(result.noise_floor ?? 0).toFixed(4)}`);
        replaceClip(path, (clip) => ({ ...clip, speech_windows: windows }));
        return windows;
      } catch (failure) {
        console.warn(`Canopy speech detection failed for ${path}:`, failure);
        return [];
      }
    },

    setClipCustomer(path, customer) {
      replaceClip(path, (clip) => withCustomer(clip, customer));
    },

    assignCustomerToGroup(paths, customer) {
      const wanted = new Set(paths);
      if (!get().importedVideos.some((clip) => wanted.has(clip.path))) return;
      set((state) => ({
        importedVideos: state.importedVideos.map((clip) => (wanted.has(clip.path) ? withCustomer(clip, customer) : clip)),
      }));
    },
  };
}
