// Rendered items, customers and steps shared by the delivery tests.
import { vi } from "vitest";
import { useAppStore } from "../../core/app_store";
import { authStore, type DropzoneSettings } from "../../core/auth_store";
import type { Customer } from "../../core/backend_records";
import { FAKE_APP_DATA, fakeBackend } from "../../core/testing/fake_backend";
import type { RenderClip, RenderQueueItem } from "../../queue/render_queue_item";

export const app = () => useAppStore.getState();
export const itemOf = (id: string) => app().renderQueue.find((item) => item.id === id)!;
export const toasts = () => app().notifications.map(({ type, message }) => ({ type, message }));
export const commandsCalled = () =>
  fakeBackend.calls.map((call) => call.command).filter((name) => name !== "log_frontend" && name !== "get_upload_progress");

export const customer = (id: string, name: string, email: string, more: Partial<Customer> = {}): Customer => ({
  id, name, email, jump_date: "2026-06-01", qr_code: "", video_status: "pending", ...more,
});
export const ANN = customer("c1", "Ann", "ann@dz.test");
export const BEN = customer("c2", "Ben", "ben@dz.test");

export const jumpClip = (more: Partial<RenderClip> = {}): RenderClip => ({
  path: "/clips/jump.mp4", filename: "jump.mp4", trim_in: 10, trim_out: 40, duration: 60, included: true, order: 0,
  video_type: "skydive", exit_time: 14, detected_exit_time: 14, ...more,
});

/** A rendered item ready to send: video, reel and posters on disk. */
export function rendered(id: string, who: Customer | undefined, more: Partial<RenderQueueItem> = {}): RenderQueueItem {
  const item: RenderQueueItem = {
    id, source_clips: [jumpClip()], clips: [jumpClip()], duck_intro: false, filming_mode: "handcam",
    canopy_start_secs: null, canopy_end_secs: null, ending_style: "fade_black",
    clip_transitions: [{ kind: "cut", duration_secs: 0 }], replay_clip_index: -1, replay_at_secs: 0,
    replay_slomo_secs: 0, replay_speed: 0.5, slomo_style: 0, output_path: `${FAKE_APP_DATA}/renders/${id}.mp4`,
    status: "Complete", progress: 100, created_at: "2026-06-01T10:00:00.000Z", completed_at: "2026-06-01T10:05:00.000Z",
    social_enabled: true, stills_enabled: true, social_output_path: `${FAKE_APP_DATA}/renders/${id}_social.mp4`,
    thumbnail_path: `${FAKE_APP_DATA}/renders/${id}_poster.jpg`,
    email_thumbnail_path: `${FAKE_APP_DATA}/renders/${id}_poster_email.jpg`, ...more,
  };
  if (who) item.customer = who;
  return item;
}

export function signIn(dropzone: DropzoneSettings = {}) {
  authStore.setState({
    authToken: "token-1", isAuthenticated: true,
    user: { email: "op@dz.test", dropzone_name: "Sky DZ", dropzone },
  });
}

export function withQueue(...items: RenderQueueItem[]) {
  fakeBackend.customers = [ANN, BEN];
  useAppStore.setState({ renderQueue: items });
}

/** Lets the fake core's answers and the follow-up steps run. */
export async function settle(ms = 0) {
  await vi.advanceTimersByTimeAsync(ms);
  for (let i = 0; i < 60; i += 1) await Promise.resolve();
}
