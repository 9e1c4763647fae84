// The face detector's library is large and only the face analysis needs it,
// so the page loads it the first time a face is measured, and its WebAssembly
// runtime comes from the application's own files.
type VisionTasks = typeof import("@mediapipe/tasks-vision");

export const VISION_WASM_ROOT = "/mediapipe/wasm";

let loading: Promise<VisionTasks> | undefined;

/** The MediaPipe Tasks Vision module, imported once; a failed import is tried again next time. */
export function loadVisionTasks(): Promise<VisionTasks> {
  loading ??= import("@mediapipe/tasks-vision").catch((error: unknown) => {
    loading = undefined;
    throw error;
  });
  return loading;
}

/** Where the vision tasks find their runtime, as their constructors take it. */
export async function visionFileset() {
  const { FilesetResolver } = await loadVisionTasks();
  return FilesetResolver.forVisionTasks(VISION_WASM_ROOT);
}
