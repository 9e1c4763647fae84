// The render queue as the page drives it, in one `sorvane serve` process:
// each item is the main render (`render_sequence`, polled to its end), then
// the stages the page runs after it (`extract_hero_stills` of 24 stills,
// `render_vertical_sequence`, and the poster frame by `extract_frame`).
//
//   node queue_render_stages.mjs <sorvane>
//
// Prints three lines:
//   queue_memory_renders: the core's resident MiB after the tenth of ten
//     main renders (ours) against after the first (peer); ratio =
//     first/tenth, goal >= 0.83 (the tenth at most 1.2x the first).
//   queue_memory_stages: the same for ten whole items, stages included.
//   queue_six_items: seconds for six whole items (ours) against the ffmpeg
//     command line making the same encodes one after another (peer), each
//     of its items right after ours; ratio = peer/ours, goal >= 0.9.
import { execFileSync, spawn } from "node:child_process";
import { mkdirSync, readFileSync } from "node:fs";
import http from "node:http";
import path from "node:path";
import readline from "node:readline";
import { privateHome, untilDone } from "../tests/browser/page_session.mjs";

const [sorvane] = process.argv.slice(2);
const CLIP_SECONDS = 4;
const CLIPS = 3;
const STILLS = 24;
const MEMORY_ITEMS = 10;
const TIMED_ITEMS = 6;
// A render whose progress has not moved for this long has hung.
const STALL_MS = 180_000;

const ffmpeg = (args) => execFileSync("ffmpeg", ["-nostdin", "-hide_banner", "-loglevel", "error", "-y", ...args]);

// Camera-like 1080p30 clips with sound, a music track and a logo.
function makeMedia(folder) {
  mkdirSync(folder, { recursive: true });
  const clips = [];
  for (let i = 0; i < CLIPS; i++) {
    const clip = path.join(folder, `clip${i}.mp4`);
    ffmpeg(["-f", "lavfi", "-i", `testsrc2=size=1920x1080:rate=30:duration=${CLIP_SECONDS + 2}`,
      "-f", "lavfi", "-i", `sine=frequency=${300 + 200 * i}:sample_rate=48000:duration=${CLIP_SECONDS + 2}`,
      "-c:v", "libx264", "-preset", "veryfast", "-g", "30", "-pix_fmt", "yuv420p", "-c:a", "aac", "-b:a", "128k", clip]);
    clips.push(clip);
  }
  const music = path.join(folder, "music.m4a");
  ffmpeg(["-f", "lavfi", "-i", "sine=frequency=220:sample_rate=44100:duration=90", "-c:a", "aac", music]);
  const logo = path.join(folder, "logo.png");
  ffmpeg(["-f", "lavfi", "-i", "color=c=white@0.8:size=320x120", "-frames:v", "1", logo]);
  return { clips, music, logo };
}

// One core process and a page's connection to it.
async function startCore(home) {
  const server = spawn(sorvane, ["serve"], { env: { ...process.env, ...home.env }, stdio: ["ignore", "pipe", "ignore"] });
  const exited = new Promise((resolve) => server.on("exit", resolve));
  const entry = await new Promise((resolve, reject) => {
    readline.createInterface({ input: server.stdout }).once("line", (line) => resolve(new URL(line.trim())));
    server.once("exit", (code) => reject(new Error(`sorvane serve ended with ${code}`)));
  });
  const origin = entry.origin;
  const cookie = await new Promise((resolve, reject) => {
    http.get(entry, (response) => {
      response.resume();
      resolve(response.headers["set-cookie"][0].split(";")[0]);
    }).on("error", reject);
  });
  const page = "queue-bench";
  const waiting = new Map();
  let stopping = false;
  // A stream that ends while calls wait fails them rather than leaving them hanging.
  const streamLost = (error) => {
    if (stopping) return;
    for (const answer of waiting.values()) answer({ resolved: false, value: `the event stream ended: ${error}` });
    waiting.clear();
  };
  const stream = http.get(`${origin}/events?page=${page}`, { headers: { Cookie: cookie } }, (response) => {
    let buffer = "";
    response.setEncoding("utf8");
    response.on("data", (chunk) => {
      buffer += chunk;
      for (let end = buffer.indexOf("\n\n"); end >= 0; end = buffer.indexOf("\n\n")) {
        const frame = buffer.slice(0, end);
        buffer = buffer.slice(end + 2);
        const data = frame.split("\n").find((line) => line.startsWith("data: "));
        if (!data) continue;
        const { event, payload } = JSON.parse(data.slice(6));
        if (event !== "ipc-answer") continue;
        waiting.get(payload.call)?.(payload);
        waiting.delete(payload.call);
      }
    });
    response.on("end", () => streamLost("closed"));
  });
  stream.on("error", (error) => streamLost(error.message));
  let calls = 0;
  const call = (name, args = {}) => new Promise((resolve, reject) => {
    const id = String(++calls);
    waiting.set(id, (answer) => (answer.resolved ? resolve(answer.value) : reject(new Error(`${name}: ${answer.value}`))));
    // A connection of its own: a kept-alive one the core closes while idle
    // can meet the next poll and drop it.
    const request = http.request(`${origin}/ipc/${name}`, {
      method: "POST",
      agent: false,
      headers: { Cookie: cookie, Origin: origin, "Content-Type": "application/json", "X-Sorvane-Page": page, "X-Sorvane-Call": id },
    }, (response) => {
      response.resume();
      if (response.statusCode >= 300) reject(new Error(`${name}: HTTP ${response.statusCode}`));
    });
    request.on("error", reject);
    request.end(JSON.stringify(args));
  });
  const residentMiB = () => {
    const line = readFileSync(`/proc/${server.pid}/status`, "utf8").split("\n").find((l) => l.startsWith("VmRSS:"));
    return Number(line.split(/\s+/)[1]) / 1024;
  };
  const stop = async () => {
    stopping = true;
    stream.destroy();
    server.kill("SIGTERM");
    await exited;
  };
  // The page's first command reaches a core that is up.
  await call("get_render_progress");
  return { call, residentMiB, stop };
}

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// Polls the render like the page, until it ends; fails when it stops moving.
async function awaitRender(core) {
  await untilDone("the render", () => core.call("get_render_progress"), (info) => {
    if (info.status === "Failed" || info.status === "Cancelled") throw new Error(`render ${info.status}: ${info.error}`);
    return info.status === "Complete";
  }, STALL_MS);
}

const stillTimes = (seconds) => Array.from({ length: STILLS }, (_, k) => Math.round((k + 0.5) * (seconds / STILLS) * 1000) / 1000);

// Seconds spent in each step over all items, for the breakdown line.
const stepSeconds = {};
async function timedStep(name, work) {
  const start = performance.now();
  const result = await work();
  stepSeconds[name] = (stepSeconds[name] ?? 0) + (performance.now() - start) / 1000;
  return result;
}

// One queue item: the main render and, with `stages`, what follows it.
async function runItem(core, media, renders, index, stages) {
  const output = path.join(renders, `item${index}.mp4`);
  const clips = media.clips.map((clip) => ({ path: clip, trim_in: 1, trim_out: 1 + CLIP_SECONDS, video_type: "skydive" }));
  await timedStep(stages ? "render" : "render_alone", async () => {
    await core.call("render_sequence", {
      options: {
        clips, output_path: output, music_path: media.music, music_start_offset: 0, quality: "Final",
        logo_path: media.logo, customer_name: `Customer ${index}`, dropzone_name: "Bench Dropzone", jump_date: "2026-12-18",
      },
    });
    await awaitRender(core);
  });
  if (!stages) return;
  await timedStep("stills", () => core.call("extract_hero_stills", {
    videoPath: output, outputDir: path.join(renders, `item${index}_stills`), timestamps: stillTimes(CLIPS * CLIP_SECONDS),
  }));
  await timedStep("reel", () => core.call("render_vertical_sequence", {
    options: {
      clips: clips.map((clip) => ({ ...clip, crop_center_x: 0.5 })),
      output_path: path.join(renders, `item${index}_social.mp4`), music_path: media.music, music_start_offset: 0,
    },
  }));
  await timedStep("poster_frame", () => core.call("extract_frame", {
    videoPath: media.clips[0], timestamp: 2, outputPath: path.join(renders, `item${index}_frame.jpg`),
  }));
}

// Ten items in a fresh core: its resident memory after each item, and the
// seconds of the first six. `between(i)` runs after item i, outside the timing.
async function memoryAfterItems(home, media, stages, between = () => {}) {
  const renders = path.join(home.dataHome, "video.sorvane.desktop", "renders");
  mkdirSync(renders, { recursive: true });
  const core = await startCore(home);
  try {
    const resident = [];
    let timed = 0;
    for (let i = 1; i <= MEMORY_ITEMS; i++) {
      const start = performance.now();
      await runItem(core, media, renders, i, stages);
      if (i <= TIMED_ITEMS) timed += (performance.now() - start) / 1000;
      await sleep(1000);  // memory kept while idle is what counts
      resident.push(core.residentMiB());
      between(i);
    }
    return { first: resident[0], tenth: resident[MEMORY_ITEMS - 1], resident, timed };
  } finally {
    await core.stop();
  }
}

const peerSeconds = {};
function timedPeer(name, work) {
  const start = performance.now();
  work();
  peerSeconds[name] = (peerSeconds[name] ?? 0) + (performance.now() - start) / 1000;
}

// The same encodes by the ffmpeg command line, one after another.
function peerItem(media, folder, index) {
  const inputs = [];
  const pieces = [];
  media.clips.forEach((clip, i) => {
    inputs.push("-ss", "1", "-t", String(CLIP_SECONDS), "-i", clip);
    pieces.push(`[${i}:v][${i}:a]`);
  });
  const output = path.join(folder, `peer${index}.mp4`);
  // The page renders as Final (x265 CRF 22, tagged hvc1); reels are H.264 CRF 18.
  const x265 = ["-c:v", "libx265", "-preset", "medium", "-crf", "22", "-x265-params", "log-level=error", "-tag:v", "hvc1",
    "-pix_fmt", "yuv420p"];
  const x264 = ["-c:v", "libx264", "-preset", "medium", "-crf", "18", "-pix_fmt", "yuv420p"];
  timedPeer("render", () => ffmpeg([...inputs, "-i", media.music, "-i", media.logo, "-filter_complex",
    `${pieces.join("")}concat=n=${CLIPS}:v=1:a=1[v][a];[v][${CLIPS + 1}:v]overlay=40:40[vo];` +
    `[a][${CLIPS}:a]amix=inputs=2:duration=first[ao]`,
    "-map", "[vo]", "-map", "[ao]", ...x265, "-c:a", "aac", "-b:a", "256k", "-ar", "48000", "-movflags", "+faststart", output]));
  timedPeer("stills", () => stillTimes(CLIPS * CLIP_SECONDS).forEach((time, k) => {
    ffmpeg(["-ss", String(time), "-i", output, "-frames:v", "1", "-q:v", "4", path.join(folder, `peer${index}_still${k}.jpg`)]);
  }));
  timedPeer("reel", () => ffmpeg([...inputs, "-i", media.music, "-filter_complex",
    `${media.clips.map((_, i) => `[${i}:v]`).join("")}concat=n=${CLIPS}:v=1:a=0,crop=ih*9/16:ih,scale=1080:1920[vo]`,
    "-map", "[vo]", "-map", `${CLIPS}:a`, "-shortest", ...x264, "-c:a", "aac", "-movflags", "+faststart",
    path.join(folder, `peer${index}_social.mp4`)]));
  timedPeer("poster_frame", () =>
    ffmpeg(["-ss", "2", "-i", media.clips[0], "-frames:v", "1", path.join(folder, `peer${index}_frame.jpg`)]));
}

const home = privateHome("sorvane-queue-bench-");
try {
  const media = makeMedia(path.join(home.dataHome, "video.sorvane.desktop", "imports", "bench"));
  const renders = await memoryAfterItems(home, media, false);
  const peerFolder = path.join(home.home, "peer");
  mkdirSync(peerFolder, { recursive: true });
  // Each of the peer's items follows ours of the same number, so both meet
  // the same load on a shared machine.
  let peer = 0;
  const stages = await memoryAfterItems(home, media, true, (i) => {
    if (i > TIMED_ITEMS) return;
    const start = performance.now();
    peerItem(media, peerFolder, i);
    peer += (performance.now() - start) / 1000;
  });

  const line = (name, ours, theirs, ratio) =>
    console.log(`${name}: ours=${ours.toFixed(1)} peer=${theirs.toFixed(1)} ratio=${ratio.toFixed(2)}`);
  line("queue_memory_renders", renders.tenth, renders.first, renders.first / renders.tenth);
  line("queue_memory_stages", stages.tenth, stages.first, stages.first / stages.tenth);
  line("queue_six_items", stages.timed, peer, peer / stages.timed);
  // Where an item's time goes (all items of each run), for reading, not for bench/run.
  const steps = (seconds) => Object.entries(seconds).map(([k, v]) => `${k}=${v.toFixed(1)}`).join(" ");
  console.log(`queue_item_steps_s: ours ${steps(stepSeconds)}; peer (six items) ${steps(peerSeconds)}`);
  const mib = (list) => list.map((v) => v.toFixed(0)).join(" ");
  console.log(`queue_resident_mib: renders ${mib(renders.resident)}; whole items ${mib(stages.resident)}`);
} finally {
  home.remove();
}
