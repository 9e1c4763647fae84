// The published face detector, made from the application's own files.
import type { FaceDetector } from "./face_analyzer";
import { loadVisionTasks, visionFileset } from "./vision_runtime";

export const FACE_MODEL_URL = "/mediapipe/blaze_face_short_range.tflite";

// Renderers that draw WebGL on the processor: the GPU delegate on them is
// slower than the CPU delegate and misses faces.
const SOFTWARE_RENDERERS = /swiftshader|llvmpipe|softpipe|software|mesa offscreen/i;

/** The web view's WebGL 2 renderer name; null without WebGL 2. */
export function webglRenderer(): string | null {
  try {
    const gl = document.createElement("canvas").getContext("webgl2");
    if (!gl) return null;
    const info = gl.getExtension("WEBGL_debug_renderer_info");
    const name = String(gl.getParameter(info ? info.UNMASKED_RENDERER_WEBGL : gl.RENDERER) ?? "");
    gl.getExtension("WEBGL_lose_context")?.loseContext();
    return name;
  } catch {
    return null;
  }
}

/** The desktop host names a machine without a GPU: its web view hides the renderer's name. */
export function hostReportsNoGpu(): boolean {
  return document.querySelector('meta[name="sorvane-gpu"]')?.getAttribute("content") === "none";
}

/** Whether the GPU delegate can run on a real graphics processor here. */
export function hasHardwareGl(renderer: string | null = webglRenderer()): boolean {
  return !hostReportsNoGpu() && renderer !== null && renderer !== "" && !SOFTWARE_RENDERERS.test(renderer);
}

/**
 * The detector on the GPU, or on the CPU when the web view has no graphics
 * processor or the GPU delegate cannot be made. `gpu: false` goes to the CPU
 * at once.
 */
export async function createVideoFaceDetector({ gpu = hasHardwareGl() }: { gpu?: boolean } = {}): Promise<FaceDetector> {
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
