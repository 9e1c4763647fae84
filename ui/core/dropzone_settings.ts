// The signed-in dropzone's settings, read on every call so a new sign-in
// takes effect at once. Every setting may be missing or malformed.
import type { FilmingMode } from "../workflow/imported_clip";
import { authStore } from "./auth_store";

export type SlomoStyleName = "replay_after" | "inline" | "inline_repeat";

const setting = (key: string): unknown => authStore.getState().user?.dropzone?.[key];

/** Whole seconds from 1 to 30; 5 when the value is no finite number. */
export function clampBackgroundClipSeconds(value: unknown): number {
  const seconds = typeof value === "number" ? value : typeof value === "string" && value.trim() ? Number(value) : NaN;
  if (!Number.isFinite(seconds)) return 5;
  return Math.min(30, Math.max(1, Math.round(seconds)));
}

export const backgroundClipSeconds = () => clampBackgroundClipSeconds(setting("background_clip_seconds"));

export function defaultFilmingMode(): FilmingMode {
  const mode = setting("default_filming_mode");
  return mode === "handcam" || mode === "outside" || mode === "combi" ? mode : "handcam";
}

export function defaultTemplatePreset(): string | null {
  const preset = setting("default_template_preset");
  return typeof preset === "string" && preset !== "" ? preset : null;
}

export function musicSwitchLeadClips(): number | null {
  const clips = setting("music_switch_lead_clips");
  return typeof clips === "number" && Number.isInteger(clips) && clips >= 0 ? clips : null;
}

export function dropzoneSlomoStyle(): SlomoStyleName | null {
  const style = setting("slomo_style");
  return style === "replay_after" || style === "inline" || style === "inline_repeat" ? style : null;
}

export function filmingModeFor(customerId: string, modes: Record<string, FilmingMode>): FilmingMode {
  return Object.hasOwn(modes, customerId) ? modes[customerId] : defaultFilmingMode();
}
