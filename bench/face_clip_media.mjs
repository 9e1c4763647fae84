// The face benchmarks' input: one 60 s 1080p clip at 30 fps with a face
// (the photograph the face tests use, drifting across a test pattern) and
// one-second key frames as action cameras write them; the page script that
// times the interface's own face analysis on it; and the peer figure: ffmpeg
// decoding the same sample frames at the same size.
//
//   node face_clip_media.mjs <folder>   writes face60.mp4 and face_bench_probe.js there,
//                                       prints the peer's milliseconds
import { execFileSync } from "node:child_process";
import { existsSync, writeFileSync } from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { bundleInterfaceScript, FACE_PHOTO, requireFacePhoto } from "../tests/browser/face_probe.mjs";

export const CLIP_SECONDS = 60;
export const BUDGET_MS = 8000;

export function makeFaceClip(folder) {
  const clip = path.join(folder, "face60.mp4");
  if (existsSync(clip)) return clip;
  execFileSync("ffmpeg", ["-nostdin", "-v", "error", "-y", "-loop", "1", "-i", FACE_PHOTO,
    "-f", "lavfi", "-i", "testsrc2=size=1920x1080:rate=30",
    "-filter_complex", "[0]scale=1000:1000[f];[1][f]overlay=x='460+300*sin(t/3)':y=40:shortest=1",
    "-t", String(CLIP_SECONDS), "-r", "30", "-g", "30", "-c:v", "libx264", "-preset", "veryfast", "-crf", "23",
    "-pix_fmt", "yuv420p", clip]);
  return clip;
}

/**
 * A page script, `globalThis.faceBench`, with a fresh analyzer of the
 * page's own kind (its detector made as the page makes it):
 * - `coldClip(path, seconds)`: nothing loaded yet; the time to the clip's
 *   face fields, and then a second analysis of it with everything loaded;
 * - `pass(folder)`: the folder imported as the page imports clips and the
 *   processing pass run over it; the pass's own face line gives the clip's time.
 */
export function faceBenchProbe() {
  return bundleInterfaceScript(`import { analyzeClipFace, setFaceAnalyzer } from "./autoedit/clip_face";
    import { createFaceAnalyzer } from "./autoedit/face_analyzer";
    import { useAppStore } from "./core/app_store";
    import { scanDirectoryForMedia } from "./core/commands";
    globalThis.faceBench = {
      async coldClip(path, duration) {
        const analyzer = createFaceAnalyzer();
        setFaceAnalyzer(analyzer);
        const started = performance.now();
        const first = await analyzeClipFace({ path, duration });
        const coldMs = performance.now() - started;
        const again = performance.now();
        const samples = (await analyzer.analyzeClip(path, duration)).samples;
        return { coldMs, warmMs: performance.now() - again, first, samples: samples.length,
                 faces: samples.filter((s) => s.faceArea > 0.002).length };
      },
      async pass(folder) {
        setFaceAnalyzer(createFaceAnalyzer());
        const lines = [];
        const log = console.log;
        console.log = (...parts) => { lines.push(parts.join(" ")); log(...parts); };
        try {
          const scan = await scanDirectoryForMedia(folder);
          const app = useAppStore.getState();
          app.setImportedVideos(scan.videos.map((v) => ({ path: v.path, filename: v.filename, size_bytes: v.size_bytes,
            created_at: v.created_at, ...(v.duration ? { duration: v.duration } : {}) })));
          const started = performance.now();
          await useAppStore.getState().processAllVideos();
          const line = lines.find((text) => text.startsWith("[FaceAnalysis] face-v3")) ?? "";
          const clip = useAppStore.getState().importedVideos[0];
          return { passMs: performance.now() - started, line, clipMs: Number(/ in (\\d+)ms$/.exec(line)?.[1] ?? NaN),
                   face: clip.face_analysis_version ?? null };
        } finally {
          console.log = log;
        }
      },
    };`);
}

/** ffmpeg decoding one frame at each sample time, scaled to the analysed size. */
export function peerMs(clip, times, width) {
  const started = performance.now();
  for (const t of times) {
    execFileSync("ffmpeg", ["-nostdin", "-v", "error", "-ss", String(t), "-i", clip, "-frames:v", "1",
      "-vf", `scale=${width}:-2`, "-f", "rawvideo", "-pix_fmt", "rgba", "-y", "/dev/null"]);
  }
  return performance.now() - started;
}

/** The sample times of the page's analyzer for the clip (its schedule: at most 24, 0.75 s apart at least). */
export function sampleTimes(duration = CLIP_SECONDS, minStep = 0.75, maxSamples = 24) {
  const step = Math.max(minStep, duration / maxSamples);
  const times = [];
  for (let t = step / 2; t < duration && times.length < maxSamples; t += step) times.push(t);
  return times;
}

if (process.argv[1] === fileURLToPath(import.meta.url)) {
  requireFacePhoto();
  const folder = process.argv[2];
  const clip = makeFaceClip(folder);
  writeFileSync(path.join(folder, "face_bench_probe.js"), await faceBenchProbe());
  console.log(Math.round(peerMs(clip, sampleTimes(), 256)));
}
