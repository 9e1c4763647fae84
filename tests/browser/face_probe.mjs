// The interface's own face analysis as one classic script a test page can
// run (the browser through a routed URL, the desktop window as a function
// body): the clip-face code bundled with esbuild from the interface's npm
// packages. It reaches the host's bridge through `globalThis.sorvaneBridge`,
// which the page sets from /sorvane-bridge.js first, and imports the built
// vision library by its URL. Also makes the test clips: a real face
// photograph, a test pattern, and the one turning into the other.
//
//   node face_probe.mjs <folder>   writes probe.js and the clips face.mp4, pattern.mp4 and face_later.mp4 there
import { execFileSync } from "node:child_process";
import { existsSync, writeFileSync } from "node:fs";
import { createRequire } from "node:module";
import path from "node:path";
import { fileURLToPath } from "node:url";

const uiDir = fileURLToPath(new URL("../../ui/", import.meta.url));
export const FACE_PHOTO = "/usr/lib/python3/dist-packages/skimage/data/astronaut.png";

/**
 * `contents` (TypeScript resolved from ui/) bundled as one classic script:
 * /sorvane-bridge.js becomes `globalThis.sorvaneBridge`, and the vision
 * library is imported by the URL the built page serves it at.
 */
export async function bundleInterfaceScript(contents) {
  const esbuild = createRequire(path.join(uiDir, "package.json"))("esbuild");
  const result = await esbuild.build({
    stdin: { contents, resolveDir: uiDir, loader: "ts" },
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

/** The script's text; it sets `globalThis.faceProbe`. */
export function faceProbeBundle() {
  return bundleInterfaceScript(`import { analyzeClipFace, faceAnalyzer, setFaceAnalyzer } from "./autoedit/clip_face";
                 import { createFaceAnalyzer } from "./autoedit/face_analyzer";
                 import { createVideoFaceDetector } from "./autoedit/face_detector";
                 // The page's analyzer and detector, with two test settings. The CPU
                 // delegate: the test displays have no GPU, and the GPU delegate on
                 // software GL returns no faces for some frames (most often the
                 // first one after it is made, on a busy machine). Time limits for a
                 // loaded machine: the tests judge what the detector finds, not how
                 // fast a busy machine seeks (the page's limits have unit tests).
                 setFaceAnalyzer(createFaceAnalyzer(
                   { loadTimeoutMs: 60000, seekTimeoutMs: 30000, frameTimeoutMs: 30000 },
                   { createDetector: () => createVideoFaceDetector({ gpu: false }) },
                 ));
                 globalThis.faceProbe = { analyzeClipFace, faceAnalyzer, setFaceAnalyzer };`);
}

/** Exits 77 (skipped) when the face photograph is not installed. */
export function requireFacePhoto() {
  if (!existsSync(FACE_PHOTO)) {
    console.log(`${FACE_PHOTO} is not installed (python3-skimage); skipping`);
    process.exit(77);
  }
}

/** 6 s H.264 clips: the face photograph, a test pattern, and the pattern turning into the photograph. */
export function makeFaceClips(folder) {
  const face = path.join(folder, "face.mp4");
  const pattern = path.join(folder, "pattern.mp4");
  const encode = ["-c:v", "libx264", "-pix_fmt", "yuv420p", "-r", "25", "-t", "6", "-y"];
  // The short-range detector looks for faces near the camera, so the photograph fills the frame.
  execFileSync("ffmpeg", ["-v", "error", "-loop", "1", "-i", FACE_PHOTO, ...encode, face]);
  execFileSync("ffmpeg", ["-v", "error", "-f", "lavfi", "-i", "testsrc2=size=512x512:rate=25", ...encode, pattern]);
  // The pattern for 3 s, then the photograph: a sample that reads the
  // frame shown before its seek lands is a step late on the change.
  const later = path.join(folder, "face_later.mp4");
  execFileSync("ffmpeg", [
    "-v", "error", "-f", "lavfi", "-i", "testsrc2=size=512x512:rate=25:duration=3", "-loop", "1", "-t", "3", "-i", FACE_PHOTO,
    "-filter_complex", "[0:v]format=yuv420p,setsar=1[a];[1:v]scale=512:512,format=yuv420p,setsar=1[b];[a][b]concat=n=2:v=1[v]",
    "-map", "[v]", ...encode, later,
  ]);
  return { face, pattern, later };
}

if (process.argv[1] === fileURLToPath(import.meta.url)) {
  const folder = process.argv[2];
  requireFacePhoto();
  writeFileSync(path.join(folder, "probe.js"), await faceProbeBundle());
  makeFaceClips(folder);
}
