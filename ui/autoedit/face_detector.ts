// The published face detector, made from the application's own files.
import type { FaceDetector } from "./face_analyzer";
import { loadVisionTasks, visionFileset } from "./vision_runtime";

export const FACE_MODEL_URL = "/mediapipe/blaze_face_short_range.tflite";

/**
 * The detector on the GPU, or on the CPU when the GPU delegate cannot be made.
 * `gpu: false` goes to the CPU at once (tests on a display without a GPU,
 * where the GPU delegate runs on software GL and misses faces).
 */
export async function createVideoFaceDetector({ gpu = true }: { gpu?: boolean } = {}): Promise<FaceDetector> {
  const { FaceDetector } = await loadVisionTasks();
  const fileset = await visionFileset();
  const create = (delegate: "GPU" | "CPU") =>
    FaceDetector.createFromOptions(fileset, {
      baseOptions: { modelAssetPath: FACE_MODEL_URL, delegate },
      runningMode: "VIDEO",
      // Without a canvas of the page's own the library picks an
      // OffscreenCanvas, which the desktop window's web view cannot use.
      canvas: document.createElement("canvas"),
    });
  if (!gpu) return create("CPU");
  try {
    return await create("GPU");
  } catch (error) {
    console.warn("[FaceAnalysis] GPU delegate init failed, falling back to CPU:", error);
    return create("CPU");
  }
}
