// The interface's own store, processing pass and edit sessions as one
// classic script a test page can run: bundled with esbuild from the
// interface's sources, reaching the host's bridge through
// `globalThis.sorvaneBridge` (set by the page from /sorvane-bridge.js first)
// and the built vision library by its URL. It sets `globalThis.passProbe`.
import { createRequire } from "node:module";
import path from "node:path";
import { fileURLToPath } from "node:url";

const uiDir = fileURLToPath(new URL("../../ui/", import.meta.url));
export const PASS_PROBE_URL = "/pass-probe.js";

export async function passProbeBundle() {
  const esbuild = createRequire(path.join(uiDir, "package.json"))("esbuild");
  const result = await esbuild.build({
    stdin: {
      contents: `import { setFaceAnalyzer } from "./autoedit/clip_face";
                 import { createFaceAnalyzer } from "./autoedit/face_analyzer";
                 import { createVideoFaceDetector } from "./autoedit/face_detector";
                 import { useAppStore } from "./core/app_store";
                 import { authStore } from "./core/auth_store";
                 import { scanDirectoryForMedia } from "./core/commands";
                 // The test displays have no GPU (see face_probe.mjs).
                 setFaceAnalyzer(createFaceAnalyzer({}, { createDetector: () => createVideoFaceDetector({ gpu: false }) }));
                 globalThis.passProbe = { useAppStore, authStore, scanDirectoryForMedia };`,
      resolveDir: uiDir,
      loader: "ts",
    },
    bundle: true,
    format: "iife",
    write: false,
    plugins: [{
      name: "served-modules",
      setup(build) {
        build.onResolve({ filter: /^\/sorvane-bridge\.js$/ }, () => ({ path: "bridge", namespace: "page" }));
        build.onLoad({ filter: /.*/, namespace: "page" }, () => ({
          contents: "export const { assetUrl, invoke, listen, unlisten, platform } = globalThis.sorvaneBridge;",
          loader: "js",
        }));
        build.onResolve({ filter: /^@mediapipe\/tasks-vision$/ }, () => ({ path: "/assets/vision_bundle.js", external: true }));
      },
    }],
  });
  return result.outputFiles[0].text;
}
