// The published face detector, made from the application's own files.
import type { FaceDetector } from "./face_analyzer";
import { loadVisionTasks, visionFileset } from "./vision_runtime";

export const FACE_MODEL_URL = "/mediapipe/blaze_face_short_range.tflite";

export async function createVideoFaceDetector(): Promise<FaceDetector> {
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
  try {
    return await create("GPU");
  } catch (error) {
    console.warn("[FaceAnalysis] GPU delegate init failed, falling back to CPU:", error);
    return create("CPU");
  }
}
