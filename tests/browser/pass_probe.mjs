// The interface's own store, processing pass and edit sessions as one
// classic script a test page can run (see bundleInterfaceScript). It sets
// `globalThis.passProbe`.
import { bundleInterfaceScript } from "./face_probe.mjs";

export const PASS_PROBE_URL = "/pass-probe.js";

export function passProbeBundle() {
  return bundleInterfaceScript(`import { setFaceAnalyzer } from "./autoedit/clip_face";
                 import { createFaceAnalyzer } from "./autoedit/face_analyzer";
                 import { createVideoFaceDetector } from "./autoedit/face_detector";
                 import { useAppStore } from "./core/app_store";
                 import { authStore } from "./core/auth_store";
                 import { scanDirectoryForMedia } from "./core/commands";
                 // The test displays have no GPU (see faceProbeBundle).
                 setFaceAnalyzer(createFaceAnalyzer({}, { createDetector: () => createVideoFaceDetector({ gpu: false }) }));
                 globalThis.passProbe = { useAppStore, authStore, scanDirectoryForMedia };`);
}
